// The main sheet and the program's start: the close paths and their questions, the refusals
// while a program started from the Tools page runs, the help topics, the scheduler watch, a
// failed logon and a second instance.
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

#include "MainWindowFixture.h"
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/SelvorantApp.h"
#include "Selvorant/VelkoMainRulePage.h"
#include "Selvorant/VelkoMainSheet.h"
#include "Selvorant/VelkoMainToolPage.h"
#include "common/control/ControlProtocol.h"
#include "common/control/SingleInstanceGuard.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/com/Dispatch.h"
#include "platform/redemption/Redemption.h"
#include "platform/ui/Messages.h"
#include "platform/win/Window.h"

using namespace platform::ui;

namespace {

const QString kClose = QStringLiteral("Are you sure to close Tavrin for Attachment Management?");
const QString kApplyAndClose =
    QStringLiteral("Are you sure, you want to apply changes and close Tavrin for Attachment Management?");

enum class Path { Ok, Cancel, Escape, SysClose, WmClose };

// Closes the sheet in one of five ways: two buttons, a key, the system menu command and a window
// message. Posted messages are drained at the end, so the caller sees the outcome of the attempt
// and not a state halfway through.
void take(CVelkoMainSheet& sheet, Path path) {
    switch (path) {
        case Path::Ok:
            press(sheet, IDOK);
            break;
        case Path::Cancel:
            press(sheet, IDCANCEL);
            break;
        case Path::Escape:
            QTest::keyClick(&sheet, Qt::Key_Escape);
            break;
        case Path::SysClose:
            sheet.WindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case Path::WmClose:
            platform::win::SendMessageW(sheet.GetSafeHwnd(), WM_CLOSE, 0, 0);
            break;
    }
    drainPosted();
}

}  // namespace

// Runs six cases with both answers, each on a new sheet. The question about applying belongs to OK
// with changes pending; Cancel and the system close ask the plain one even when Apply is on.
TEST_F(MainWindowTest, ClosePathsAskTheirQuestionAndCloseOnYes) {
    // Two rules are needed so that moving one down changes the order.
    addRuleWithMode(QStringLiteral("A"), true);
    addRuleWithMode(QStringLiteral("B"), true);
    struct Case {
        Path path;
        bool applyOn;
        QString question;
        int endCode;  // on Yes
    };
    const Case cases[] = {
        {Path::Ok, false, kClose, IDOK},          {Path::Ok, true, kApplyAndClose, IDOK},
        {Path::Cancel, true, kClose, IDCANCEL},   {Path::Escape, false, kClose, IDCANCEL},
        {Path::SysClose, true, kClose, IDCANCEL}, {Path::WmClose, false, kClose, IDCANCEL},
    };
    for (const Case& c : cases) {
        for (int answer : {IDNO, IDYES}) {
            SCOPED_TRACE(testing::Message()
                         << "path " << int(c.path) << " apply " << c.applyOn << " answer " << answer);
            CVelkoMainSheet sheet;
            const int code = runSheet(sheet, [&](CVelkoMainSheet& s) {
                // Moving a rule leaves an unsaved change, which is what turns Apply on.
                if (c.applyOn) press(*s.GetRulePage(), IDC_PRIORITY_DOWN);
                ScriptedMessageBoxes boxes({answer});
                take(s, c.path);
                ASSERT_EQ(boxes.calls().size(), 1u);
                EXPECT_EQ(boxes.calls()[0].text, c.question);
                EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
                EXPECT_EQ(boxes.calls()[0].style, unsigned(MB_YESNO | MB_ICONINFORMATION));
                EXPECT_EQ(s.ended(), answer == IDYES);
                // After No the sheet must stay open with Apply as it was. It then has to be closed
                // for good, or the modal run would not return, so the answer is changed to Yes and
                // Cancel pressed.
                if (answer == IDNO) {
                    EXPECT_EQ(s.GetDlgItem(ID_APPLY_NOW)->isEnabled(), c.applyOn);
                    boxes.answer(IDYES);
                    press(s, IDCANCEL);
                }
            });
            // A run answered No ends through that extra Cancel, so it gives IDCANCEL even when the
            // path under test was OK.
            EXPECT_EQ(code, answer == IDYES ? c.endCode : IDCANCEL);
        }
    }
    // Of all the runs only OK with changes and Yes stores the move, so the order changes exactly
    // once, from A, B to B, A. A second stored move could have turned it back.
    EXPECT_EQ(storedOrder()[0].name, "B") << "OK with Yes applied the move";
}

// Clearing m_bIdle puts the tool page in the state it has while a program runs. Every close path,
// the move, minimise and restore commands and F1 must then have no effect, and must not even ask.
TEST_F(MainWindowTest, NothingClosesOrHelpsWhileAToolsProgramRuns) {
    CVelkoMainSheet sheet;
    sheet.GetToolPage()->m_bIdle = 0;
    std::vector<unsigned> topics;
    Dialog::setHelpHandler([&](QWidget*, const QString&, unsigned, quintptr topic) {
        topics.push_back(unsigned(topic));
        return true;
    });
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        // The answer is Yes, so a path that wrongly asked would be recorded and would also end the
        // sheet.
        ScriptedMessageBoxes boxes({IDYES});
        for (Path path : {Path::Ok, Path::Cancel, Path::Escape, Path::SysClose, Path::WmClose}) take(s, path);
        for (unsigned command : {0xF010u /* move */, 0xF020u /* minimise */, 0xF120u /* restore */})
            s.WindowProc(WM_SYSCOMMAND, command, 0);
        QTest::keyClick(static_cast<QWidget*>(s.GetRulePage()), Qt::Key_F1);
        drainPosted();
        EXPECT_TRUE(boxes.calls().empty());
        EXPECT_FALSE(s.ended());
        EXPECT_TRUE(topics.empty());
        // Once the page is idle again the same Cancel works, which shows that the flag alone was
        // holding the sheet open.
        s.GetToolPage()->m_bIdle = 1;
        take(s, Path::Cancel);
        EXPECT_TRUE(s.ended());
    });
    // The handler refers to the local topics, so it has to be removed before they go out of scope.
    Dialog::setHelpHandler({});
}

// A context leads to a topic number or to no help at all. Topic 0 in the table means that the
// handler must not be called: 0x20081 opens 2003, while 0x20080 and 0x20000 + 187 open nothing.
TEST_F(MainWindowTest, HelpOpensTheTopicOfThePageOrWizardStep) {
    struct Case {
        unsigned context, topic;
    };
    const Case cases[] = {{0x20080, 0},    {0x20081, 2003}, {0x20083, 2003},   {0x20084, 2000},
                          {0x2008C, 2000}, {0x2008D, 0},    {0x20000 + 187, 0}};
    std::vector<std::pair<QString, unsigned>> calls;
    Dialog::setHelpHandler([&](QWidget*, const QString& file, unsigned command, quintptr topic) {
        EXPECT_EQ(command, unsigned(HH_HELP_CONTEXT));
        calls.push_back({file, unsigned(topic)});
        return true;
    });
    Dialog::setHelpFile(QStringLiteral("/opt/tavrin/Tavrin for Attachment Management.chm"));
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        for (const Case& c : cases) {
            calls.clear();
            s.HtmlHelp(c.context, HH_HELP_CONTEXT);
            if (c.topic == 0)
                EXPECT_TRUE(calls.empty()) << std::hex << c.context;
            else
                EXPECT_EQ(calls, (std::vector<std::pair<QString, unsigned>>{{Dialog::helpFile(), c.topic}}))
                    << std::hex << c.context;
        }
        calls.clear();
        // The sheet is the main window only for this key press. It is taken back at once so that
        // Dialog keeps no pointer to it.
        Dialog::setMainWindow(&s);
        QTest::keyClick(static_cast<QWidget*>(s.GetRulePage()), Qt::Key_F1);
        Dialog::setMainWindow(nullptr);
        EXPECT_EQ(calls.size(), 1u);
        if (!calls.empty()) {
            EXPECT_EQ(calls[0].second, 2003u) << "F1 on the Rules page";
        }
        // Without a handler the call goes on to the help file itself, so the failure message can
        // be checked. This also drops the reference to the local calls.
        Dialog::setHelpHandler({});
        ScriptedMessageBoxes boxes;
        s.HtmlHelp(0x20081, HH_HELP_CONTEXT);
        EXPECT_EQ(boxes.texts(), QStringList{kHelpFailedText}) << "no help file is there";
        boxes.answer(IDYES);
        press(s, IDCANCEL);
    });
}

TEST_F(MainWindowTest, WatchStartsTheSchedulerAndStartsItAgainAfterItEnded) {
    // The control tests' peer stands in for the scheduler: its window carries the scheduler's caption.
    linkPrograms({});
    const QString peer = QCoreApplication::applicationDirPath() + QStringLiteral("/tavrin_control_peer");
    // The link gives the peer the scheduler's program name in the test folder, where the watch is
    // to find it.
    ASSERT_TRUE(QFile::link(peer, m_folder.filePath(QStringLiteral("TavrinScheduler"))));
    qputenv("TAVRIN_CONTROL_PEER_CAPTION", CAPTION_SCHEDULER.toUtf8());
    // The process id in the mutex name keeps test runs going on at the same time apart.
    qputenv("TAVRIN_CONTROL_PEER_MUTEX",
            QByteArray("Local\\mainwin-test-") + QByteArray::number(QCoreApplication::applicationPid()));
    const auto scheduler = [] { return platform::win::FindWindowW(QString(), CAPTION_SCHEDULER); };
    // A scheduler window that is already open would satisfy the wait below without the watch
    // having started anything.
    ASSERT_EQ(scheduler(), 0);
    CVelkoMainSheet sheet;
    runSheet(sheet, [&](CVelkoMainSheet& s) {
        QElapsedTimer waited;
        waited.start();
        // WaitUntil handles events while it waits, so the sheet's timer can fire. The limit of 10
        // seconds is wider than the 6 checked next, so a late start is reported as slow and not as
        // missing.
        ASSERT_TRUE(WaitUntil([&] { return scheduler() != 0; }, 10000));
        EXPECT_LT(waited.elapsed(), 6000) << "within about one watch period";
        const platform::win::HWND first = scheduler();
        platform::win::PostMessageW(first, WM_CLOSE, 0, 0);
        waited.restart();
        // The first window may still exist for a moment, so a new start counts only when the
        // handle found is a different one.
        ASSERT_TRUE(WaitUntil([&] { return scheduler() != 0 && scheduler() != first; }, 10000))
            << "started again";
        EXPECT_LT(waited.elapsed(), 6500);
        ScriptedMessageBoxes boxes({IDYES});
        press(s, IDCANCEL);
    });
    // The peer is a process of its own and does not end with the sheet, so it is closed here and
    // its window awaited to disappear.
    platform::win::PostMessageW(scheduler(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitUntil([&] { return scheduler() == 0; }, 10000));
}

TEST_F(MainWindowTest, AFailedLogonShowsItsTextAndNoSheet) {
    // Without the registered session class the logon cannot create its object and fails.
    platform::com::unregisterClass(QString::fromLatin1(platform::redemption::SessionProgId));
    CSelvorantApp app;
    ScriptedModalRuns runs;
    ScriptedMessageBoxes boxes;
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(runs.templates().empty()) << "no sheet";
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(
        boxes.calls()[0].text.endsWith(". Please make sure Outlook is installed and configured properly."))
        << boxes.calls()[0].text.toStdString();
    // The low four bits of a message box style hold the buttons, so the icon is left out of the
    // comparison.
    EXPECT_EQ(boxes.calls()[0].style & 0xF, unsigned(MB_OK));
    EXPECT_EQ(app.m_pOutlookFile, nullptr);
}

TEST_F(MainWindowTest, TheProgramShowsTheSheetOverTheSessionAndASecondCopyEndsAtOnce) {
    linkPrograms({QStringLiteral("TavrinAttachmentManagement")});
    const QString program = m_folder.filePath(QStringLiteral("TavrinAttachmentManagement"));
    {
        // The test itself holds the program's mutex, so the started copy finds it taken and must
        // end by itself with code 0. The block releases it before the next start, which would
        // otherwise end the same way.
        SingleInstanceGuard running(MUTEX_MAIN_PROGRAM);
        ASSERT_FALSE(running.IsAlreadyRunning());
        QProcess second;
        second.start(program, {});
        ASSERT_TRUE(second.waitForFinished(20000));
        EXPECT_EQ(second.exitCode(), 0);
    }
    SessionFixture session;
    QProcess first;
    first.start(program, {});
    ASSERT_TRUE(first.waitForStarted());
    platform::win::HWND sheet = 0;
    EXPECT_TRUE(
        WaitUntil([&] { return (sheet = platform::win::FindWindowW(QString(), PRODUCT_TITLE)) != 0; }));
    // The process is killed because a normal close would stop at the closing question, which
    // nobody answers there.
    first.kill();
    first.waitForFinished(20000);
}
