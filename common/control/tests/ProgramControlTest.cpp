/*
 * Runs the launchers and notices against real windows and child processes, with copied peer
 * programs standing in for those of the suite. ProgramFolder redirects the program lookup,
 * BoxRecorder catches the error boxes, and RecordingWindow keeps the messages that reach a window
 * of the test. Tests that await messages in their own windows run the event loop through
 * spinUntil, while waits for a peer's window simply sleep between looks. A peer takes its role
 * from environment variables, so these have to be set before it is started.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <mutex>
#include <thread>

#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "platform/win/Process.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// Runs the event loop in slices of 10 ms, at most 1000 of them, and so gives up after about ten
// seconds. It does not report whether the condition came true, so callers assert it afterwards.
void spinUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000 && !done(); ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// A program folder of the test's own, holding copies of test programs under suite names.
class ProgramFolder {
public:
    // The variable is process-wide, so its old value is kept here for the destructor to put back.
    ProgramFolder() : m_old(qgetenv("TAVRIN_PROGRAM_DIR")) {
        qputenv("TAVRIN_PROGRAM_DIR", QFile::encodeName(m_dir.path()));
    }
    // This body runs before m_dir is destroyed, so the variable no longer names the folder by the
    // time it is removed.
    ~ProgramFolder() { qputenv("TAVRIN_PROGRAM_DIR", m_old); }
    // ASSERT_TRUE can only stand in a void function and returns from this one alone, so the
    // calling test goes on after a failed copy. QFile::copy does not overwrite, so a name can be
    // installed once per folder.
    void install(const QString& testProgram, const QString& asName) {
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QLatin1Char('/') + testProgram,
                                m_dir.filePath(asName)));
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

struct Box {
    HWND owner = 0;
    QString text;
    QString caption;
};

// Collects what the launchers show, in place of the GUI kit's message box.
class BoxRecorder {
public:
    BoxRecorder() {
        SetControlMessageBoxHook([this](HWND owner, const QString& text, const QString& caption) {
            // The lock here and the copy returned by boxes() allow the hook to be called on a
            // thread other than the test's.
            std::lock_guard lock(m_mutex);
            m_boxes.push_back({owner, text, caption});
        });
    }
    // The hook holds this object's address, so it has to be replaced before the members are
    // destroyed.
    ~BoxRecorder() { SetControlMessageBoxHook({}); }
    std::vector<Box> boxes() {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }

private:
    std::mutex m_mutex;
    std::vector<Box> m_boxes;
};

// A window of this thread recording the messages it gets.
struct RecordingWindow {
    // A log shared by several windows shows the order in which they got their messages, which
    // their separate lists cannot. It must outlive the windows that write to it.
    explicit RecordingWindow(const QString& caption, std::vector<std::pair<QString, UINT>>* log = nullptr)
        : window(QStringLiteral("#32770"), caption) {
        // Messages are recorded and answered with 0, without going on to DefWindowProcW. A
        // WM_CLOSE is therefore just another entry and the window stays, which the launcher test
        // needs because its first case reports with WM_CLOSE.
        window.setHandler([this, caption, log](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
            messages.push_back(msg);
            if (log != nullptr) log->push_back({caption, msg});
            return 0;
        });
    }
    Window window;
    std::vector<UINT> messages;
};

// The peer reads the mutex name before its main begins and the caption soon after, so calling this
// once the program has started has no effect on it.
void setPeerEnvironment(const QString& caption, const QString& mutex) {
    qputenv("TAVRIN_CONTROL_PEER_CAPTION", caption.toUtf8());
    qputenv("TAVRIN_CONTROL_PEER_MUTEX", mutex.toUtf8());
}

// The peer's window once a started program shows it, or 0 after ten seconds.
HWND waitForWindow(const QString& caption) {
    HWND window = 0;
    for (int i = 0; i < 400 && window == 0; ++i) {
        window = FindWindowW(QString(), caption);
        if (window == 0) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return window;
}

// Closes a started peer by its window, and kills it when it does not go.
void closePeer(HWND window, DWORD pid) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    for (int i = 0; i < 400 && IsWindow(window); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (IsWindow(window)) ::kill(pid_t(pid), SIGKILL);
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace

TEST(ProgramControl, ProgramFolderIsTheExecutablesFolderWithASlash) {
    ProgramFolder folder;
    EXPECT_EQ(GetProgramFolder(), folder.path() + QLatin1Char('/'));
}

TEST(ProgramControl, LaunchersShowTheQuotedNameAndSystemTextWhenTheStartFailsThenReport) {
    ProgramFolder emptyFolder;
    BoxRecorder recorder;
    RecordingWindow dialog(QStringLiteral("Run Now"));
    const HWND hwnd = dialog.window.handle();
    struct Case {
        ST_LAUNCHER launcher;
        QString fileName;
        UINT completion;
    };
    const Case cases[] = {
        {RunNowLauncher(hwnd), QStringLiteral("TavrinRunNowPro.exe"), WM_CLOSE},
        {RestoreLauncher(hwnd), QStringLiteral("TavrinRunNowPro.exe"), WM_APP_WORK_DONE},
        {UpdateLinkLauncher(hwnd), QStringLiteral("TavrinRunNowPro.exe"), WM_APP_WORK_DONE},
        {CompactStorageLauncher(hwnd), QStringLiteral("TavrinCompactStorage.exe"), WM_APP_WORK_DONE},
    };
    // The cases share one window and one recorder, so both totals grow by one per round. Each
    // launcher's message is awaited before the next launcher starts, which keeps the last entry
    // the one that belongs to the current case.
    for (size_t i = 0; i < std::size(cases); ++i) {
        StartLauncherThread(cases[i].launcher);
        spinUntil([&] { return dialog.messages.size() == i + 1; });
        ASSERT_EQ(dialog.messages.size(), i + 1);
        EXPECT_EQ(dialog.messages.back(), cases[i].completion);
        const std::vector<Box> boxes = recorder.boxes();
        ASSERT_EQ(boxes.size(), i + 1) << "the box comes before the completion message";
        EXPECT_EQ(boxes.back().owner, hwnd);
        EXPECT_EQ(boxes.back().caption, QStringLiteral("Tavrin for Attachment Management"));
        EXPECT_EQ(boxes.back().text, QLatin1Char('"') + cases[i].fileName +
                                         QStringLiteral("\" The system cannot find the file specified."));
    }
}

TEST(ProgramControl, LauncherWaitsForTheProgramWithItsParameters) {
    ProgramFolder folder;
    folder.install(QStringLiteral("tavrin_win_peer"), QStringLiteral("TavrinCompactStorage.exe"));
    QTemporaryDir out;
    const QString file = out.filePath(QStringLiteral("cmdline.txt"));
    // Tells the peer to write its command line to the file. The program inherits the variable when
    // it starts, so it is set before the launch and removed only after the completion message.
    qputenv("TAVRIN_WIN_PEER", (QStringLiteral("cmdline:") + file).toUtf8());
    BoxRecorder recorder;
    RecordingWindow page(QStringLiteral("Tools"));
    const ST_LAUNCHER launcher = CompactStorageLauncher(page.window.handle());
    // The parameter opens with a quote that is not closed, and it has to reach the program
    // unchanged: the line read back below must end with a closing quote, a blank, a quote and the
    // window number.
    EXPECT_EQ(launcher.parameters, QLatin1Char('"') + QString::number(page.window.handle()));
    StartLauncherThread(launcher);
    spinUntil([&] { return !page.messages.empty(); });
    qunsetenv("TAVRIN_WIN_PEER");
    ASSERT_EQ(page.messages, std::vector<UINT>{WM_APP_WORK_DONE});
    EXPECT_TRUE(recorder.boxes().empty());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the program ran to its end before the report";
    const QString line = QString::fromUtf8(written.readAll());
    EXPECT_TRUE(line.endsWith(QStringLiteral("\" \"") + QString::number(page.window.handle())))
        << line.toStdString();

    const ST_LAUNCHER link = UpdateLinkLauncher(1311);
    EXPECT_EQ(link.parameters, QStringLiteral("Update Link\"1311"));
}

TEST(ProgramControl, RulesChangedGoesToTheMailWatcherFirstThenTheScheduler) {
    std::vector<std::pair<QString, UINT>> log;
    {
        // The scheduler's window is created first, so the expected order, mail watcher before
        // scheduler, cannot simply be the order of creation.
        RecordingWindow scheduler(CAPTION_SCHEDULER, &log);
        RecordingWindow watcher(CAPTION_MAIL_WATCHER, &log);
        PostRulesChangedNotice();
        spinUntil([&] { return log.size() == 2; });
        ASSERT_EQ(log.size(), 2u);
        EXPECT_EQ(log[0], std::make_pair(CAPTION_MAIL_WATCHER, WM_APP_RULES_CHANGED));
        EXPECT_EQ(log[1], std::make_pair(CAPTION_SCHEDULER, WM_APP_RULES_CHANGED));
    }
    // Both windows of the block above are gone by now, so only the watcher created next can add to
    // the log.
    log.clear();
    RecordingWindow watcher(CAPTION_MAIL_WATCHER, &log);
    PostRulesChangedNotice();
    NotifySchedulerRuleDeleted(5);  // no scheduler: nothing is sent
    spinUntil([&] { return !log.empty(); });
    // One more pass over pending events lets a surplus message arrive before the entries are
    // counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].first, CAPTION_MAIL_WATCHER);
}

TEST(ProgramControl, SchedulerStartsOnceNotesDeletedRulesAndASecondInstanceEndsWithoutAWindow) {
    ProgramFolder folder;
    folder.install(QStringLiteral("tavrin_control_peer"), EXE_SCHEDULER);
    setPeerEnvironment(CAPTION_SCHEDULER, MUTEX_SCHEDULER);
    StartSchedulerProgram();
    const HWND scheduler = waitForWindow(CAPTION_SCHEDULER);
    ASSERT_NE(scheduler, 0);
    DWORD pid = 0;
    GetWindowThreadProcessId(scheduler, &pid);

    SHELLEXECUTEINFOW second;
    // The first flag makes the call hand back the process handle, needed for the wait and the exit
    // code; the second keeps a failed start from showing a box of its own.
    second.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    second.lpFile = GetProgramFolder() + EXE_SCHEDULER;
    ASSERT_TRUE(ShellExecuteExW(&second));
    ASSERT_EQ(WaitForSingleObject(second.hProcess, 20000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(second.hProcess, &code);
    EXPECT_EQ(code, ERROR_ALREADY_EXISTS) << "the second instance ends before any window";
    EXPECT_EQ(FindWindowW(QString(), CAPTION_SCHEDULER), scheduler);

    NotifySchedulerRuleDeleted(4242);
    EXPECT_EQ(SendMessageW(scheduler, WM_USER + 2, 0, 0), 4242);
    PostRulesChangedNotice();
    LRESULT reloads = 0;
    // The deleted rule's id is asked for once, but this notice is posted and the peer may not have
    // handled it yet. The count is therefore polled up to 200 times, 10 ms apart, until it leaves
    // 0.
    for (int i = 0; i < 200 && reloads == 0; ++i) {
        reloads = SendMessageW(scheduler, WM_USER + 3, 0, 0);
        if (reloads == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(reloads, 1);

    closePeer(scheduler, pid);
}

TEST(ProgramControl, ZipArchiverStartsWithoutWaitingAndAMissingOneIsSilent) {
    ProgramFolder folder;
    StartZipArchiver();  // not installed yet: nothing happens, nothing is shown
    folder.install(QStringLiteral("tavrin_control_peer"), EXE_ZIP_COMPRESSION);
    // The same peer program serves as scheduler or archiver; the caption and the mutex name alone
    // make the difference.
    setPeerEnvironment(CAPTION_ZIP_COMPRESSION, MUTEX_ZIP_COMPRESSION);
    StartZipArchiver();
    const HWND archiver = waitForWindow(CAPTION_ZIP_COMPRESSION);
    ASSERT_NE(archiver, 0);
    DWORD pid = 0;
    // StartZipArchiver is called without getting a process back, so the id closePeer may need for
    // a kill is taken from the window.
    GetWindowThreadProcessId(archiver, &pid);
    closePeer(archiver, pid);
}
