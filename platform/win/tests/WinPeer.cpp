// Test peer: does what TAVRIN_WIN_PEER says, so the parameter text stays free for the
// command-line checks. "exit:<code>", "cmdline:<file>" (writes its command line there, then
// exits 0), "mutex:<name>" (creates the mutex, prints "error=<code>", then stays until killed).
#include "platform/win/NamedMutex.h"
#include "platform/win/Process.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

using namespace platform::win;

int main()
{
    const QString mode = QString::fromUtf8(qgetenv("TAVRIN_WIN_PEER"));
    const QString arg = mode.section(QLatin1Char(':'), 1);
    if (mode.startsWith(QLatin1String("exit:"))) return arg.toInt();
    if (mode.startsWith(QLatin1String("cmdline:"))) {
        QFile out(arg);
        if (!out.open(QIODevice::WriteOnly)) return 2;
        out.write(GetCommandLineW().toUtf8());
        return 0;
    }
    if (mode.startsWith(QLatin1String("mutex:"))) {
        MutexHandle m = CreateMutexW(arg);
        std::printf("error=%u\n", GetLastError());
        std::fflush(stdout);
        ::sleep(120);  // the test kills it long before; this only bounds an orphan
        return 0;
    }
    return 3;
}
