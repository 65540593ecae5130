// Test peer standing in for a background program of the suite: it keeps the single-instance
// pattern (mutex TAVRIN_CONTROL_PEER_MUTEX; a second instance ends at once with exit code 183
// and no window) and shows a hidden window captioned TAVRIN_CONTROL_PEER_CAPTION, printing
// "hwnd=<n>", until WM_CLOSE. It keeps the rule id of the last ST_RULE_ID_NOTICE (a sent
// WM_USER + 2 answers it) and counts WM_APP_RULES_CHANGED (a sent WM_USER + 3 answers it).
#include <QCoreApplication>
#include <cstdio>

#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/SingleInstanceGuard.h"
#include "platform/win/Window.h"

using namespace platform::win;

static SingleInstanceGuard g_instance(QString::fromUtf8(qgetenv("TAVRIN_CONTROL_PEER_MUTEX")));

int main(int argc, char** argv) {
    if (g_instance.IsAlreadyRunning()) return int(ERROR_ALREADY_EXISTS);
    QCoreApplication app(argc, argv);
    Window window(QStringLiteral("#32770"), QString::fromUtf8(qgetenv("TAVRIN_CONTROL_PEER_CAPTION")));
    std::int32_t lastRule = 0;
    LRESULT reloads = 0;
    window.setHandler([&](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        switch (message) {
            case WM_COPYDATA: {
                const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
                ST_RULE_ID_NOTICE notice;
                if (cds->dwData != 0 || cds->cbData != ST_RULE_ID_NOTICE::kSize ||
                    !ST_RULE_ID_NOTICE::fromBytes(cds->lpData, cds->cbData, notice))
                    return 0;
                lastRule = notice.ruleId;
                return 1;
            }
            case WM_APP_RULES_CHANGED:
                ++reloads;
                return 0;
            case WM_USER + 2:
                return lastRule;
            case WM_USER + 3:
                return reloads;
            default:
                return DefWindowProcW(hwnd, message, wParam, lParam);
        }
    });
    std::printf("hwnd=%d\n", window.handle());
    std::fflush(stdout);
    RunMessageLoop(window.handle());
    return 0;
}
