// Cross-process WM_COPYDATA round trips per second, as the zip archiver's clients and the
// scheduler's notices make them: the program starts a copy of itself with a hidden window and
// sends it requests of the add request's size (3,570 bytes), the extract request's (1,560) and
// the rule notice's (20), each answered by its handler.
//   tavrin_bench_copydata [round trips per size, default 20000]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cstdio>

#include "platform/win/Window.h"

using namespace platform::win;

namespace {

int serve(const QString& caption) {
    Window window(QStringLiteral("#32770"), caption);
    window.setHandler([](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA) return LRESULT(reinterpret_cast<const COPYDATASTRUCT*>(lParam)->cbData);
        return DefWindowProcW(hwnd, message, wParam, lParam);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    RunMessageLoop(window.handle());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--serve")) return serve(args[2]);

    const int rounds = args.size() > 1 ? std::max(1, args[1].toInt()) : 20000;
    const QString caption =
        QStringLiteral("Tavrin CopyData Bench %1").arg(QCoreApplication::applicationPid());
    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve"), caption});
    if (!server.waitForStarted(10000) || !server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the serving copy did not start\n");
        return 1;
    }
    const HWND target = FindWindowW(QString(), caption);
    if (target == 0) {
        std::fprintf(stderr, "window \"%s\" not found\n", qPrintable(caption));
        return 1;
    }
    int failures = 0;
    for (const int size : {3570, 1560, 20}) {
        const QByteArray record(size, 'x');
        const COPYDATASTRUCT cds{0, DWORD(size), record.constData()};
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            if (SendMessageW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != size) ++failures;
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("copydata %d bytes: %.0f round trips/s (%.1f us each)\n", size, rounds / seconds,
                    seconds * 1e6 / rounds);
    }
    PostMessageW(target, WM_CLOSE, 0, 0);
    server.waitForFinished(10000);
    if (failures != 0) std::printf("copydata: %d wrong replies\n", failures);
    return failures == 0 ? 0 : 1;
}
