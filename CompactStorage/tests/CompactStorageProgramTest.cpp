// The real program from the program folder, as the Tools page starts it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <atomic>
#include <thread>

#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// The dialog belongs to another process, so its title is the only thing the tests can find it by.
const QString kCaption = QStringLiteral("Compact Storage");

// The name is joined on directly, which relies on the folder ending with a separator.
QString program() { return GetProgramFolder() + QStringLiteral("TavrinCompactStorage"); }

// Pumps this thread's events between checks, so that messages from the started program and the
// launcher can reach the page.
bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

// The Tools page: a window that counts the launcher's WM_APP_WORK_DONE.
struct ToolsPage {
    Window window{QStringLiteral("#32770"), QStringLiteral("Tools")};
    std::atomic<int> workDone{0};
    // The handler keeps a pointer to this object, so a page has to stay where it was built.
    // Counted messages still go on to the default handling.
    ToolsPage() {
        window.setHandler([this](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> LRESULT {
            if (message == WM_APP_WORK_DONE) ++workDone;
            return DefWindowProcW(hwnd, message, w, l);
        });
    }
};

// Started as the shell starts it: the parameter text after the quoted path.
struct Started {
    QProcess process;
    // The parameter is one argument and carries its own opening quote, as in "4711 with no closing
    // one.
    explicit Started(const QString& parameter) {
        process.setProgram(program());
        process.setArguments({parameter});
        process.start();
    }
    // A program left behind by a failed assertion would make the next test's instance end at once
    // and would still own a window with the same title.
    ~Started() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// An unusable handle is a normal end with exit code 0, not an error. Each program is waited for
// before the next starts, so they cannot meet as instances.
TEST(CompactStorageProgram, WithoutAUsableHandleItEndsWithoutAWindow) {
    ToolsPage tools;
    for (const QString& parameter : {QStringLiteral("\"0"), QStringLiteral("\"text"), QString(),
                                     QStringLiteral("\"%1").arg(tools.window.handle() + 1000)}) {
        Started run(parameter);
        ASSERT_TRUE(run.process.waitForFinished(30000)) << parameter.toStdString();
        EXPECT_EQ(run.process.exitCode(), 0);
        EXPECT_EQ(FindWindowW({}, kCaption), 0);
    }
}

TEST(CompactStorageProgram, ASecondInstanceEndsSilentlyWhileTheFirstRuns) {
    ToolsPage tools;
    Started first(QStringLiteral("\"%1").arg(tools.window.handle()));
    HWND dialog = 0;
    // The first dialog must be up before the second program starts; otherwise it would be open
    // which of them is the first.
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW({}, kCaption)) != 0; }));
    Started second(QStringLiteral("\"%1").arg(tools.window.handle()));
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_EQ(first.process.state(), QProcess::Running);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_TRUE(first.process.waitForFinished(30000));
    EXPECT_EQ(first.process.exitCode(), 0);
}

// The count is 0 while the dialog is visible and becomes 1 after it is closed, so the launcher
// reports the program's end and not its start.
TEST(CompactStorageProgram, StartedByTheLauncherAndClosedItReportsWorkDone) {
    ToolsPage tools;
    const ST_LAUNCHER launcher = CompactStorageLauncher(tools.window.handle());
    EXPECT_EQ(launcher.parameters, QStringLiteral("\"%1").arg(tools.window.handle()));
    StartLauncherThread(launcher);
    HWND dialog = 0;
    ASSERT_TRUE(
        waitFor([&] { return (dialog = FindWindowW({}, kCaption)) != 0 && IsWindowVisible(dialog); }));
    EXPECT_EQ(tools.workDone, 0);
    ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
    ASSERT_TRUE(waitFor([&] { return tools.workDone == 1; }));
    EXPECT_TRUE(waitFor([&] { return FindWindowW({}, kCaption) == 0; }));
}

}  // namespace
