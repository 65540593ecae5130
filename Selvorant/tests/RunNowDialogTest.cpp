// The Run Now dialog over a rule database of the test's own: its defaults, the hand-over file it
// writes, the locked state while the run-now program runs, a missing program, and a real run of
// the run-now program over a fixture folder.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "MainWindowFixture.h"
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/VelkoRunNow.h"
#include "common/control/ControlProtocol.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/ui/Controls.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::mailstore::testing::FixtureAttachment;
using platform::mailstore::testing::FixtureMessage;
using platform::mailstore::testing::StoreFixture;

namespace {

// Opens the dialog and hands it to the user.
int runDialog(CVelkoRunNow& dialog, const std::function<void(CVelkoRunNow&)>& user) {
    // The script object has to exist before DoModal and stay until it returns, since DoModal
    // blocks while the script acts as the user.
    ScriptedModalRuns runs({[&](Dialog& d) {
        d.show();
        drainPosted();
        user(static_cast<CVelkoRunNow&>(d));
    }});
    return dialog.DoModal();
}

void tick(CGenericListCtrl& list, int row) { list.SetCheck(row, true); }

}  // namespace

TEST_F(MainWindowTest, RunNowOpensOnItsDefaultsAndAsksForARule) {
    // The order matters: both rounds share one database, so the round without rules must come
    // first. The second round then finds exactly the two rules it added.
    for (int rules : {0, 2}) {
        SCOPED_TRACE(testing::Message() << rules << " rules");
        for (int i = 0; i < rules; ++i) addRuleWithMode(QStringLiteral("Rule %1").arg(i + 1), true, "/srv/t");
        CVelkoRunNow dialog;
        runDialog(dialog, [&](CVelkoRunNow& d) {
            EXPECT_EQ(d.m_listCtrl.GetItemCount(), rules);
            EXPECT_TRUE(d.IsDlgButtonChecked(IDC_ALL_MESSAGES));
            EXPECT_FALSE(d.IsDlgButtonChecked(IDC_READ_MESSAGES));
            EXPECT_TRUE(d.IsDlgButtonChecked(IDC_IGNORE_PROCESSED));
            EXPECT_FALSE(d.IsDlgButtonChecked(IDC_SKIP_ROLLBACK));
            for (int row = 0; row < rules; ++row) EXPECT_FALSE(d.m_listCtrl.GetCheck(row));
            EXPECT_EQ(d.m_listCtrl.GetColumnWidth(1), 0) << "the rule id stays hidden";
            // Set up before OK is pressed, so that the message box is recorded instead of waiting
            // for a person.
            ScriptedMessageBoxes boxes;
            press(d, IDOK);
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].text, "Please select any rule from the list.");
            EXPECT_EQ(boxes.calls()[0].style, unsigned(MB_OK | MB_ICONINFORMATION));
            // Pressing OK with nothing ticked must leave the dialog open and write no hand-over
            // file. The script therefore has to end the dialog itself with Cancel.
            EXPECT_FALSE(d.ended());
            EXPECT_FALSE(QFile::exists(GetHandOverFilePath()));
            press(d, IDCANCEL);
        });
        EXPECT_EQ(dialog.endCode(), IDCANCEL);
    }
}

TEST_F(MainWindowTest, RunNowHandsOverTheTickedRulesAndStaysLockedUntilTheLauncherEnds) {
    std::vector<int> ids;
    for (int i = 0; i < 5; ++i) ids.push_back(addRuleWithMode(QStringLiteral("Rule %1").arg(i + 1), true));
    // No TavrinRunNowPro in the program folder: the launcher's box, held until the test lets go.
    std::atomic<bool> boxShown{false}, release{false};
    QString boxText;
    platform::win::HWND boxOwner = 0;
    // The hook holds the launcher in its box until release is set. It must run on another thread
    // than the dialog, which goes on handling input meanwhile; that is why both flags are atomic.
    SetControlMessageBoxHook([&](platform::win::HWND owner, const QString& text, const QString&) {
        boxOwner = owner;
        boxText = text;
        // Set last, so that whoever sees the flag also sees the finished owner and text.
        boxShown = true;
        while (!release) QThread::msleep(5);
    });
    CVelkoRunNow dialog;
    QByteArray handedOver;
    runDialog(dialog, [&](CVelkoRunNow& d) {
        // Rows 1 and 3 of five are neither the first rows nor neighbours, so handing over row
        // numbers or a plain range would not match the ids expected below.
        tick(d.m_listCtrl, 1);
        tick(d.m_listCtrl, 3);
        // Clicks close to the left edge at half height, because a Qt check box or radio button
        // ignores clicks on the empty space to the right of its label.
        for (int id : {IDC_UNREAD_MESSAGES, IDC_SKIP_ROLLBACK})
            QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton, {},
                              QPoint(6, d.GetDlgItem(id)->height() / 2));
        press(d, IDOK);
        // Once the box is up the launcher is held, so the hand-over file and the locked buttons
        // can be examined without racing against the end of the run.
        ASSERT_TRUE(WaitUntil([&] { return boxShown.load(); }));
        QFile file(GetHandOverFilePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        handedOver = file.readAll();
        EXPECT_TRUE(d.isRunning());
        EXPECT_FALSE(d.GetDlgItem(IDOK)->isEnabled());
        EXPECT_FALSE(d.GetDlgItem(IDCANCEL)->isEnabled());
        // Tries Escape, a window close, the system menu's close command and a second OK in turn.
        // The queue is then drained, so a close that was merely posted would also have taken
        // effect before ended() is checked.
        QTest::keyClick(&d, Qt::Key_Escape);
        d.close();  // Alt+F4 and the close box
        d.WindowProc(WM_SYSCOMMAND, SC_CLOSE, 0);
        press(d, IDOK);
        drainPosted();
        EXPECT_FALSE(d.ended()) << "nothing closes the dialog while the program runs";
        release = true;
        EXPECT_TRUE(WaitUntil([&] { return d.ended(); })) << "the launcher's WM_CLOSE closes it";
    });
    // The hook refers to local variables of this test, so it must be removed before they go out of
    // scope.
    SetControlMessageBoxHook({});
    EXPECT_EQ(boxOwner, dialog.GetSafeHwnd());
    EXPECT_TRUE(boxText.startsWith("\"TavrinRunNowPro.exe\"")) << boxText.toStdString();
    // Asserted before parsing: if the script stopped early, handedOver is still empty and the test
    // ends here.
    ASSERT_EQ(handedOver.size(), 28);
    ST_RUN_OPTIONS options;
    QList<std::int32_t> handedIds;
    ParseRunHandOver(handedOver, options, handedIds);
    EXPECT_EQ(options.ownerWindow, std::int32_t(dialog.GetSafeHwnd()));
    // Scope 2 comes from the click on Unread Messages and skipRollback from the click on its box.
    // ignoreProcessed was not touched and keeps its default of 1.
    EXPECT_EQ(options.messageScope, 2);
    EXPECT_EQ(options.ignoreProcessed, 1);
    EXPECT_EQ(options.skipRollback, 1);
    EXPECT_EQ(handedIds, (QList<std::int32_t>{ids[1], ids[3]}));
    EXPECT_FALSE(dialog.isRunning());
}

TEST_F(MainWindowTest, RunNowRunsTheRuleThroughTheRunNowProgramAndClosesByItself) {
    // This test starts the real programs, so they must be in the program folder before OK is
    // pressed. Without the first, the launcher shows its box, as in the test above.
    linkPrograms({QStringLiteral("TavrinRunNowPro"), QStringLiteral("TavrinZipCompression")});
    FixtureMessage mail;
    mail.subject = QStringLiteral("Invoice March");
    FixtureAttachment pdf;
    pdf.fileName = QStringLiteral("march.pdf");
    pdf.data = "the invoice";
    mail.attachments = {pdf};
    StoreFixture stores({{.displayName = QStringLiteral("Demo"),
                          .folders = {{.path = QStringLiteral("Inbox"), .messages = {mail}}}}});
    QTemporaryDir target;
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Invoices");
    rule.targetPage.targetFolder = target.path();
    rule.actionPage.flagColour = 8;
    ST_SELECTED_STORE_PATH_DEAILS inbox;
    inbox.SetFolderPath(QStringLiteral("Demo\\Inbox"));
    // The entry ids have to come from the fixture itself, so the stores are created before the
    // rule that points into them.
    inbox.SetStoreEntryID(stores.storeEntryId(QStringLiteral("Demo")));
    inbox.SetFolderEntryID(stores.folderEntryId(QStringLiteral("Demo\\Inbox")));
    rule.sourceFolders = {inbox};
    addRule(rule);

    CVelkoRunNow dialog;
    runDialog(dialog, [&](CVelkoRunNow& d) {
        tick(d.m_listCtrl, 0);
        press(d, IDOK);
        ASSERT_TRUE(d.isRunning());
        // The run-now program's end box (answered until it is gone), then its progress window,
        // closed as a user would.
        bool boxSeen = false;
        platform::win::HWND progress = 0;
        // Polled until it returns true. While the end box exists, OK is posted to it and the poll
        // returns false, so a box that missed one message gets another. The progress window is
        // looked up only when no box is found.
        ASSERT_TRUE(WaitUntil([&] {
            if (const platform::win::HWND box = platform::win::FindWindowW(QString(), PRODUCT_TITLE)) {
                // WM_COMMAND with a button's id in the low word and 0 in the high word is what a
                // click on that button sends. Posting it does not wait for the other program.
                platform::win::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
                boxSeen = true;
                return false;
            }
            progress =
                platform::win::FindWindowW(QString(), QStringLiteral("Attachment Processing Progress"));
            // The progress window alone is not enough, as it may be found before the end box has
            // appeared; boxSeen makes sure the box came first.
            return boxSeen && progress != 0;
        }));
        // The box is gone but the progress window is still open, so the run has not ended and the
        // dialog must stay. It closes only after the Cancel posted next.
        EXPECT_FALSE(d.ended());
        platform::win::PostMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
        EXPECT_TRUE(WaitUntil([&] { return d.ended(); }));
    });
    // The whole file list is compared, so an extra or renamed file fails as well as a missing one.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{"march.pdf"});
    // The archiver may still be running after the dialog has closed. It is asked to close and
    // given time to go, so its window is not left for a later test; the result is ignored because
    // this is only tidying up.
    if (const platform::win::HWND archiver = platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION)) {
        platform::win::PostMessageW(archiver, WM_CLOSE, 0, 0);
        WaitUntil([] { return platform::win::FindWindowW(QString(), CAPTION_ZIP_COMPRESSION) == 0; });
    }
}
