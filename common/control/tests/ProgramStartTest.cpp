// The program start as the programs get it: a real program whose main only calls ProgramStart.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include "common/control/ControlProtocol.h"
#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// Goes to each peer as its first argument and comes back at the end of the peer dialog's caption,
// where the first test looks for it. As the tests share one name, a peer still running would make
// the next one end as a second instance.
const QString kMutex = QStringLiteral("Global\\{ProgramStartTest}");

// The peer is looked for beside the test binary, so the working directory does not matter.
QString peer() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_program_start_peer");
}

// The exit code stays -1 when the peer did not start, ran out of time or crashed, which no
// expected result (0, 3 or 7) can be mistaken for.
struct PeerRun {
    int exitCode = -1;
    QStringList lines;
    QString errors;
};

PeerRun runPeer(const QString& form, const QString& action, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(peer(), {kMutex, form, action});
    PeerRun run;
    // False also when the process never started. After a kill the second wait lets the process end
    // before its QProcess is destroyed, and its output is dropped.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    // A crashed process has no meaningful exit code, so -1 is kept; its output is still collected
    // for the failure message.
    if (p.exitStatus() == QProcess::NormalExit) run.exitCode = p.exitCode();
    // Without skipping empty parts, the line feed after the last line would count as one more,
    // empty line.
    run.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.errors = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// Polls every 20 ms for up to 10 seconds and gives 0 on timeout. Polling is needed because a
// started process has not necessarily made its dialog yet.
HWND waitForWindow(const QString& caption) {
    QElapsedTimer t;
    t.start();
    for (HWND hwnd = 0; t.elapsed() < 10000; QThread::msleep(20))
        if ((hwnd = FindWindowW(QString(), caption)) != 0) return hwnd;
    return 0;
}

// Each test gets a new fixture object, so a change it makes to the environment or the program
// folder does not reach the next test.
class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running with an unusable folder.
        ASSERT_TRUE(programFolder.isValid());
        env.insert(QStringLiteral("TAVRIN_PROGRAM_DIR"), programFolder.path());
    }
    QTemporaryDir programFolder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
};

TEST_F(ProgramStart, ASecondInstanceEndsAtOnceWhileTheFirstServesOnUntilItsDialogEnds) {
    QProcess first;
    first.setProcessEnvironment(env);
    first.start(peer(), {kMutex, QStringLiteral("hidden"), QStringLiteral("serve")});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The second peer may start only once this window exists: started earlier, it could take the
    // mutex itself and run its body.
    const HWND window = waitForWindow(QStringLiteral("Program Start Peer ") + kMutex);
    ASSERT_NE(window, 0);
    EXPECT_FALSE(IsWindowVisible(window)) << "a hidden program's dialog never shows";

    const PeerRun second = runPeer(QStringLiteral("hidden"), QStringLiteral("context"), env);
    // The "context" body returns 3, as the last run below shows, so 0 means that the body was not
    // reached.
    EXPECT_EQ(second.exitCode, 0) << "ends before its body runs";
    EXPECT_TRUE(second.lines.isEmpty()) << second.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.toStdString();
    // The same handle as before: the first instance's dialog is still there after the second has
    // come and gone.
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Program Start Peer ") + kMutex), window);

    // Posted rather than sent, so the peer handles the close in its own message loop while the
    // test waits for the process to end.
    ASSERT_TRUE(PostMessageW(window, WM_CLOSE, 0, 0));
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 7) << "the body's result is the exit code";
    // The same call as for the second instance, now with the first one gone: 3 instead of 0 shows
    // that the body ran.
    EXPECT_EQ(runPeer(QStringLiteral("hidden"), QStringLiteral("context"), env).exitCode, 3)
        << "the mutex went with the first instance";
}

struct FormCase {
    const char* form;
    QStringList expected;
};

TEST_F(ProgramStart, EachFormMakesItsApplicationAndTheSameContext) {
    // The help path starts with the folder that SetUp passes in the environment, so this line also
    // proves that the variable is honoured.
    const QString help = QStringLiteral("help=") + programFolder.path() +
                         QStringLiteral("/Tavrin for Attachment Management.chm");
    const QString title = QStringLiteral("title=Tavrin for Attachment Management");
    // The two forms with widgets must report identical lines. The core application has no
    // highlight, platform or icon line, but the same title and help path.
    const FormCase cases[] = {
        {"windows",
         {"application=widgets", "highlight=#316ac5", "platform=offscreen", "icon=set", title, help}},
        {"hidden",
         {"application=widgets", "highlight=#316ac5", "platform=offscreen", "icon=set", title, help}},
        {"nowindow", {"application=core", title, help}},
    };
    for (const FormCase& c : cases) {
        // The runs share one mutex name, so they must follow one another; runPeer returns only
        // after its peer has ended or been killed.
        const PeerRun run = runPeer(QString::fromLatin1(c.form), QStringLiteral("context"), env);
        EXPECT_EQ(run.exitCode, 3) << c.form << run.errors.toStdString();
        // Whole lists are compared, so a missing, additional or reordered line fails too.
        EXPECT_EQ(run.lines, c.expected) << c.form;
    }
}

TEST_F(ProgramStart, AHiddenProgramStartsWithoutADisplay) {
    // The test run may itself have set these, so they are taken out of the copy the peer gets;
    // "offscreen" must then come from the program start.
    for (const char* variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(variable));
    const PeerRun run = runPeer(QStringLiteral("hidden"), QStringLiteral("context"), env);
    EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
    EXPECT_TRUE(run.lines.contains(QStringLiteral("platform=offscreen")));
}

TEST_F(ProgramStart, EveryErrorBoxOfTheCommonLibrariesIsTheKitsBoxOnTheGuiThread) {
    const QString rule =
        QStringLiteral("box=Tavrin for Attachment Management|48|gui|Not a valid file to import.");
    // Only the beginning is fixed, because the text after it comes from the system and can differ
    // between machines.
    const QString launcher =
        QStringLiteral("box=Tavrin for Attachment Management|0|gui|\"TavrinMissingProgram.exe\" ");

    const PeerRun quiet = runPeer(QStringLiteral("windows"), QStringLiteral("boxes"), env);
    // A second instance would give 0 as well; it is the two lines below that show the body ran.
    EXPECT_EQ(quiet.exitCode, 0) << quiet.errors.toStdString();
    // Fatal, because at() on a shorter list would be out of range.
    ASSERT_EQ(quiet.lines.size(), 2) << quiet.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(quiet.lines.at(0), rule);
    EXPECT_TRUE(quiet.lines.at(1).startsWith(launcher)) << quiet.lines.at(1).toStdString();
    EXPECT_GT(quiet.lines.at(1).size(), launcher.size()) << "the system's text for the error follows";

    // Only a program that asks for it shows a rule database that cannot be opened.
    const PeerRun shown = runPeer(QStringLiteral("windows"), QStringLiteral("storeboxes"), env);
    // The first two boxes are the same calls as before; the third is the additional one for the
    // rule database.
    ASSERT_EQ(shown.lines.size(), 3) << shown.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(shown.lines.at(2).startsWith(QStringLiteral("box=Tavrin for Attachment Management|16|gui|")))
        << shown.lines.at(2).toStdString();
}

TEST_F(ProgramStart, AProgramWithoutWindowsWritesItsErrorsToStandardError) {
    // The action that gives three boxes in a program with windows must give three lines here, each
    // with the title and a colon before the text.
    const PeerRun run = runPeer(QStringLiteral("nowindow"), QStringLiteral("storeboxes"), env);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.lines.isEmpty()) << "no box is asked of the kit";
    const QStringList errors = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(errors.size(), 3) << run.errors.toStdString();
    EXPECT_EQ(errors.at(0), QStringLiteral("Tavrin for Attachment Management: Not a valid file to import."));
    EXPECT_TRUE(errors.at(1).startsWith(
        QStringLiteral("Tavrin for Attachment Management: \"TavrinMissingProgram.exe\" ")));
    EXPECT_TRUE(errors.at(2).startsWith(QStringLiteral("Tavrin for Attachment Management: ")));
}

}  // namespace
