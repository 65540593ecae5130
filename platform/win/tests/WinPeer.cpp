// Test peer: does what TAVRIN_WIN_PEER says, so the parameter text stays free for the
// command-line checks.
//   exit:<code>       exits with that code
//   cmdline:<file>    writes its command line there, then exits 0
//   mutex:<name>      creates the mutex, prints "error=<code>", then stays until killed
//   window:<caption>  a hidden window with that caption, printing "hwnd=<n>", until WM_CLOSE:
//                     WM_COPYDATA answers dwData * 10000 + cbData when byte i is i % 251
//                     (else -1); posted WM_USER + 1 must carry 1, 2, 3, ... in wParam, and a
//                     sent WM_USER + 2 answers how many did (-1 after one out of order); a
//                     sent WM_USER + 3 prints "busy" and never answers. A sent WM_USER + 4 sends
//                     WM_USER + 5 with its wParam back to the window in lParam and answers that
//                     answer + 1; a sent WM_USER + 5 answers wParam * 2; a posted WM_USER + 6
//                     sends WM_USER + 5 with 1 .. wParam to the window in lParam, then posts it
//                     WM_USER + 7 with how many answers were right.
//   windows:<count>   makes hidden windows "Window 1" to "Window <count>" one after the
//                     other and keeps them until killed
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/win/NamedMutex.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

int runWindow(const QString& caption) {
    Window window(QStringLiteral("TavrinTestPeer"), caption);
    long inOrder = 0;
    bool outOfOrder = false;
    window.setHandler([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        switch (message) {
            case WM_COPYDATA: {
                const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
                for (DWORD i = 0; i < cds->cbData; ++i)
                    if (bytes[i] != i % 251) return -1;
                return LRESULT(cds->dwData) * 10000 + LRESULT(cds->cbData);
            }
            case WM_USER + 1:
                if (long(wParam) == inOrder + 1)
                    ++inOrder;
                else
                    outOfOrder = true;
                return 0;
            case WM_USER + 2:
                return outOfOrder ? -1 : inOrder;
            case WM_USER + 3:
                std::printf("busy\n");
                std::fflush(stdout);
                ::sleep(120);
                return 5;
            case WM_USER + 4:
                return SendMessageW(HWND(lParam), WM_USER + 5, wParam, 0) + 1;
            case WM_USER + 5:
                return LRESULT(wParam) * 2;
            case WM_USER + 6: {
                WPARAM right = 0;
                for (WPARAM i = 1; i <= wParam; ++i)
                    if (SendMessageW(HWND(lParam), WM_USER + 5, i, 0) == LRESULT(i) * 2) ++right;
                PostMessageW(HWND(lParam), WM_USER + 7, right, 0);
                return 0;
            }
            default:
                return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    });
    std::printf("hwnd=%d\n", window.handle());
    std::fflush(stdout);
    RunMessageLoop(window.handle());
    return 0;
}

int runWindows(int count) {
    std::vector<std::unique_ptr<Window>> windows;
    for (int i = 1; i <= count; ++i)
        windows.push_back(
            std::make_unique<Window>(QStringLiteral("TavrinTestPeer"), QStringLiteral("Window %1").arg(i)));
    ::sleep(120);  // the test kills it long before; this only bounds an orphan
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    if (mode.startsWith(QLatin1String("window:"))) return runWindow(arg);
    if (mode.startsWith(QLatin1String("windows:"))) return runWindows(arg.toInt());
    return 3;
}
