// The restore window, the Select Store dialog and the Update Link window driven as a user drives
// them, over a store whose folders a rule has processed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "VelkoRunNowPro/AttachmentRestorDlg.h"
#include "VelkoRunNowPro/SelectStoreDlg.h"
#include "VelkoRunNowPro/UpdateLinkDlg.h"
#include "VelkoRunNowPro/tests/RestoreFixture.h"
#include "VelkoRunNowPro/tests/RunNowFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/AttachmentInfoText.h"
#include "common/engine/MessageMarkers.h"
#include "common/engine/tests/ArchiverProgram.h"
#include "common/windows/GenericListCtrl.h"
#include "common/windows/GenericTree.h"
#include "platform/com/Com.h"
#include "platform/redemption/Rdo_p.h"
#include "platform/redemption/Redemption.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"
#include "platform/ui/VisualManager.h"
#include "testsupport/FakeDispatch.h"

using namespace platform::ui;

namespace {

// Qt lays the window out and paints it while events are processed, so the grab comes after that.
// The image format follows from the suffix of `name`. A failed save leaves only this helper with a
// recorded failure, and the calling script carries on.
void Render(QWidget& window, const QString& name) {
    window.show();
    QCoreApplication::processEvents();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    ASSERT_TRUE(window.grab().toImage().save(dir + QLatin1Char('/') + name));
}

// Rows and columns count from zero. The row is not checked here, so a test that is unsure of the
// rows asserts GetRowCount first.
QString Cell(CBCGPGridCtrl* grid, int row, int column) {
    return grid->GetRow(row)->GetItem(column)->GetValue().toString();
}

// Sends mouse events instead of calling the button's handler, so the control has to be enabled to
// react, just as it does for a user.
void Click(Dialog& dlg, int id) { QTest::mouseClick(dlg.GetDlgItem(id), Qt::LeftButton); }

// Shared ground for the window tests. Look and title are set before a test body builds its first
// dialog, and message boxes are answered by script for the whole life of the test, so none waits
// for a person.
class RestoreWindows : public ::testing::Test {
protected:
    RestoreWindows() {
        applyVisualManagerLook();
        setProgramTitle(PRODUCT_TITLE);
    }
    // Records the boxes in the order they came, with text, style and caption. It is not emptied
    // between phases of one test, so a test that runs several dialogs calls clear() before it
    // counts again.
    ScriptedMessageBoxes boxes;
};

const QStringList kFolders = {QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Archive")};

// The tree item whose record has this folder path.
HTREEITEM TreeItemOf(CSelectStoreDlg& dlg, const QString& path) {
    // Goes through the dialog's own records, since those tie a folder path to its tree item. The
    // first match wins, and an unknown path gives null, which Tick reports.
    for (const ST_TREE_STORE_PATH_DEAILS& record : dlg.treeRecords())
        if (record.folderPath == path) return static_cast<HTREEITEM>(record.treeItem);
    return nullptr;
}

// Clicks the state icon, so it toggles: a second call for the same path takes the tick away again.
// The tests use it both ways, for example to untick Inbox after Select All.
void Tick(CSelectStoreDlg& dlg, const QString& path) {
    CGenericTree* tree = dlg.storeTree();
    HTREEITEM item = TreeItemOf(dlg, path);
    // Ends Tick only; the script that called it goes on with the folder unticked.
    ASSERT_NE(item, nullptr) << path.toStdString();
    // An item outside the visible part has no icon that a click could reach, so it is scrolled
    // into view before its rectangle is asked for.
    tree->scrollToItem(item);
    // The rectangle is in viewport coordinates and the viewport takes the mouse events of a
    // scrolling widget, so the click goes there and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateIconRect(item).center());
}

// Column 0 holds the folder path. The order is that of the list as shown, so callers can compare
// order as well as content.
QStringList ListedPaths(CSelectStoreDlg& dlg) {
    QStringList out;
    CGenericListCtrl* list = dlg.selectedList();
    for (int i = 0; i < list->GetItemCount(); ++i) out << list->GetItemText(i, 0);
    return out;
}

}  // namespace

// One folder that fails between two that work must neither stop the run nor spoil the results of
// its neighbours. The script runs inside DoModal while the window does its work; the store itself
// is looked at after the window has closed.
TEST_F(RestoreWindows, TheRestoreWindowWorksEveryFolderAndSaysHowItWent) {
    ProcessedStore store(kFolders);
    store.Process(QStringLiteral("Inbox"), Leave::Record, false);
    store.Process(QStringLiteral("Archive"), Leave::Record, false);
    // A folder whose store no longer opens, between two that do.
    SourceFolderList folders{store.Entry(QStringLiteral("Inbox")), store.Entry(QStringLiteral("Sent")),
                             store.Entry(QStringLiteral("Archive"))};
    // Only the entry in the list is spoiled; the Sent folder in the store stays as it was. The
    // failure therefore comes from opening the store, not from the folder's messages.
    folders[1].SetStoreEntryID(QStringLiteral("0000000000000000DEADBEEF00000000"));

    // Has to exist before DoModal, which hands the opened dialog to the script. The references it
    // captures are all declared earlier or live in the fixture, so they outlast the run.
    ScriptedModalRuns runs({[&](Dialog& d) {
        auto& dlg = static_cast<CAttachmentRestorDlg&>(d);
        // The grids, the end box and the button text are final only once the work has ended, so
        // everything below waits for this.
        ASSERT_TRUE(WaitFor([&] { return dlg.workEnded(); }));
        CBCGPGridCtrl* summary = dlg.summaryGrid();
        ASSERT_EQ(summary->GetRowCount(), 3);
        // Expected rows in the order of the folder list. The failed folder shows its word in place
        // of a count and keeps both its progress and its number of restored messages at 0.
        const char* statuses[] = {"2 of 2 Message Process", "Failed", "2 of 2 Message Process"};
        const int counts[] = {2, 0, 2};
        const int progress[] = {100, 0, 100};
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(Cell(summary, r, 2), QString::fromLatin1(statuses[r]));
            EXPECT_EQ(summary->GetRow(r)->GetItem(4)->GetValue().toI4(), counts[r]);
            EXPECT_EQ(summary->GetRow(r)->GetItem(3)->GetValue().toI4(), progress[r]);
        }
        // One row for each restored message: two from Inbox, none from Sent, two from Archive. Row
        // 3 is therefore the second Archive message, whose index is 1.
        ASSERT_EQ(dlg.detailsGrid()->GetRowCount(), 4);
        EXPECT_EQ(Cell(dlg.detailsGrid(), 0, 1), store.FolderPath(QStringLiteral("Inbox")));
        EXPECT_EQ(Cell(dlg.detailsGrid(), 3, 3), QStringLiteral("Archive1"));
        // One box sums up the whole run; the failed folder does not raise a box of its own.
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].text,
                  QStringLiteral("Process completed with errors: 1 of 3 folders failed."));
        EXPECT_EQ(boxes.calls()[0].style, MB_OK | MB_ICONEXCLAMATION);
        // The same button stops a running restore and closes an ended one; only its text changes.
        // That is why the click on IDCANCEL below closes the window, and why DoModal returns
        // IDCANCEL even after a full run.
        EXPECT_EQ(dlg.GetDlgItemText(IDCANCEL), QStringLiteral("Close"));
        Render(dlg, QStringLiteral("restore-ended.png"));
        Click(dlg, IDCANCEL);
    }});
    CAttachmentRestorDlg dlg(&folders, RESTORE_DELETED_ATTACHMENTS, 0);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("Attachment Restore"));
    for (const QString& folder : {QStringLiteral("Inbox"), QStringLiteral("Archive")}) {
        // Index 1 is the last of the two messages, so the check also shows that the work went
        // through to the end of the folder.
        auto m = store.fx.message(store.FolderPath(folder), 1);
        EXPECT_EQ(m->attachmentCount(), 3) << folder.toStdString();
        EXPECT_EQ(m->namedProperty(QString::fromLatin1(platform::mailstore::testing::PublicStrings),
                                   QStringLiteral("WOLPProcStatus")),
                  kProcessedRollBack);
    }
}

// Status and progress count the messages visited, while column 4 counts the messages restored.
// With a kind that matches no way of restoring, the two part: 3 of 3 and 100 percent, yet 0
// restored and no detail row.
TEST_F(RestoreWindows, AnUnknownRestoreKindVisitsEveryMessageAndRestoresNothing) {
    ProcessedStore store({QStringLiteral("Inbox")}, 3);
    store.Process(QStringLiteral("Inbox"), Leave::Record, false);
    SourceFolderList folders{store.Entry(QStringLiteral("Inbox"))};
    ScriptedModalRuns runs({[&](Dialog& d) {
        auto& dlg = static_cast<CAttachmentRestorDlg&>(d);
        ASSERT_TRUE(WaitFor([&] { return dlg.workEnded(); }));
        EXPECT_EQ(Cell(dlg.summaryGrid(), 0, 2), QStringLiteral("3 of 3 Message Process"));
        EXPECT_EQ(dlg.summaryGrid()->GetRow(0)->GetItem(3)->GetValue().toI4(), 100);
        EXPECT_EQ(dlg.summaryGrid()->GetRow(0)->GetItem(4)->GetValue().toI4(), 0);
        EXPECT_EQ(dlg.detailsGrid()->GetRowCount(), 0);
        Click(dlg, IDCANCEL);
    }});
    CAttachmentRestorDlg dlg(&folders, 7, 0);
    dlg.DoModal();
    // The last of three messages. Its attachments are still away and its rollback record is still
    // there, so the visit has not used up what a real restore would need.
    auto m = store.fx.message(store.FolderPath(QStringLiteral("Inbox")), 2);
    EXPECT_EQ(m->attachmentCount(), 0);
    EXPECT_FALSE(m->namedProperty(QString::fromLatin1(platform::mailstore::testing::PublicStrings),
                                  QStringLiteral("WOLPRollBackData"))
                     .value_or(QString())
                     .isEmpty());
}

// The first log-on is held until the user has stopped the run, which fixes the order of events:
// stop first, then folders. Without that hold the work could finish a folder before the click
// arrived.
TEST_F(RestoreWindows, AStopBeforeTheFirstFolderCancelsEveryRow) {
    ProcessedStore store({QStringLiteral("Inbox"), QStringLiteral("Sent")});
    SourceFolderList folders{store.Entry(QStringLiteral("Inbox")), store.Entry(QStringLiteral("Sent"))};
    // Set by the dialog script and polled by the log-on callback, which has to be able to wait
    // while the script runs; hence an atomic. It is declared before both lambdas that refer to it.
    std::atomic<bool> stopped{false};
    // The limit of 20 seconds lets the log-on go on if the script fails before it sets the flag,
    // so the test ends instead of hanging.
    LogonCounter logons([&](int) { WaitFor([&] { return stopped.load(); }, 20000); });
    ScriptedModalRuns runs({[&](Dialog& d) {
                                auto& dlg = static_cast<CAttachmentRestorDlg&>(d);
                                // Opens the confirmation, which the second script answers with
                                // IDOK. The click returns after that inner dialog has closed, so
                                // the abort request can be checked on the very next line.
                                Click(dlg, IDCANCEL);
                                EXPECT_TRUE(dlg.context()->IsAbortRequested());
                                // The button is disabled while the stop is pending, so a second
                                // click cannot ask again.
                                EXPECT_FALSE(dlg.GetDlgItem(IDCANCEL)->isEnabled());
                                // Releases the held log-on, and only now, when the abort request
                                // is known to be in place.
                                stopped = true;
                                ASSERT_TRUE(WaitFor([&] { return dlg.workEnded(); }));
                                for (int r = 0; r < 2; ++r)
                                    EXPECT_EQ(Cell(dlg.summaryGrid(), r, 2), QStringLiteral("Cancelled"));
                                EXPECT_EQ(boxes.texts(),
                                          QStringList{QStringLiteral("Process aborted by user.")});
                                // The work has ended, so this click closes the window without a
                                // further confirmation; no third script is there to answer one.
                                Click(dlg, IDCANCEL);
                            },
                            [](Dialog& confirmation) { confirmation.EndDialog(IDOK); }});
    CAttachmentRestorDlg dlg(&folders, RESTORE_FROM_SHORTCUTS, 0);
    dlg.DoModal();
    // Two folders were listed but only one log-on took place, the one that was held.
    EXPECT_EQ(logons.logons(), 1);
}

// Each refused case has exactly one wrong input and valid ones beside it, so the box must name
// that input. Paths lose surrounding blanks before they are judged: three blanks count as no path,
// and the old path followed by two blanks counts as the same path.
TEST_F(RestoreWindows, SelectStoreChecksItsEntriesInOrder) {
    ProcessedStore store(kFolders);
    QTemporaryDir disk;
    const QString saved = disk.filePath(QStringLiteral("Saved"));
    const QString moved = disk.filePath(QStringLiteral("Moved"));
    QDir().mkpath(saved);
    QDir().mkpath(moved);
    // The letter-case row expects the new folder to be reported as not existing, not as equal to
    // the old one. It relies on a file system that tells "Moved" from "moved".
    const struct {
        const char* name;
        bool tick;
        QString oldPath;
        QString newPath;
        const char* message;  // empty: the Update Link window opens
    } cases[] = {
        {"no folder", false, saved, moved, "Please select at least one folder."},
        {"no old path", true, QString(), moved, "Select old location of saved attachments."},
        {"old path only blanks", true, QStringLiteral("   "), moved,
         "Select old location of saved attachments."},
        {"no new path", true, saved, QStringLiteral(" "), "Select new location of saved attachments."},
        {"the same path", true, saved, saved + QStringLiteral("  "),
         "Old and new folder path must be different."},
        {"new path missing", true, saved, disk.filePath(QStringLiteral("Nowhere")),
         "Please select the existing new folder path using browse button."},
        {"new path is a file", true, saved, disk.filePath(QStringLiteral("Saved/../file")),
         "Please select the existing new folder path using browse button."},
        {"differ in letter case only", true, moved, disk.filePath(QStringLiteral("moved")),
         "Please select the existing new folder path using browse button."},
        {"accepted, trailing slash kept", true, saved + QStringLiteral("/  "), moved + QLatin1Char('/'), ""},
    };
    // Opening for writing creates the file, and the temporary object closes it at once. It gives
    // one case a new path that exists but is not a folder.
    QFile(disk.filePath(QStringLiteral("file"))).open(QIODevice::WriteOnly);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The boxes belong to the fixture, so those of the previous case would otherwise be
        // counted here.
        boxes.clear();
        bool linkWindowOpened = false;
        // Two scripts are queued for each case. The second is used only when Select Store accepts
        // its entries and opens Update Link; linkWindowOpened tells afterwards whether that
        // happened.
        ScriptedModalRuns runs({[&](Dialog& d) {
                                    auto& dlg = static_cast<CSelectStoreDlg&>(d);
                                    if (c.tick) Tick(dlg, store.FolderPath(QStringLiteral("Sent")));
                                    dlg.item<Edit>(CSelectStoreDlg::IDC_OLD_PATH)->setText(c.oldPath);
                                    dlg.item<Edit>(CSelectStoreDlg::IDC_NEW_PATH)->setText(c.newPath);
                                    Click(dlg, IDOK);
                                    if (*c.message) {
                                        // A refusal leaves the dialog open for correction, so the
                                        // script has to cancel it to let DoModal return.
                                        EXPECT_FALSE(dlg.ended());
                                        EXPECT_EQ(boxes.texts(), QStringList{QString::fromLatin1(c.message)});
                                        EXPECT_EQ(boxes.calls().at(0).style, MB_OK | MB_ICONEXCLAMATION);
                                        Click(dlg, IDCANCEL);
                                    }
                                },
                                [&](Dialog& d) {
                                    linkWindowOpened = true;
                                    auto& links = static_cast<CUpdateLinkDlg&>(d);
                                    // Only the blanks are cut: the typed path ending in a slash
                                    // and two blanks arrives with its slash.
                                    EXPECT_EQ(links.context()->GetOldPath(), saved + QLatin1Char('/'));
                                    EXPECT_EQ(links.context()->GetNewPath(), moved + QLatin1Char('/'));
                                    ASSERT_EQ(links.context()->folderEntries.size(), 1u);
                                    EXPECT_EQ(links.context()->folderEntries[0].folderPath,
                                              store.FolderPath(QStringLiteral("Sent")));
                                    // The messages here were never processed, so there is nothing
                                    // to re-point; the wait only makes sure the window is idle
                                    // when it is closed.
                                    ASSERT_TRUE(WaitFor([&] { return links.workEnded(); }));
                                    Click(links, IDCANCEL);
                                }});
        CSelectStoreDlg dlg(0);
        const int code = dlg.DoModal();
        EXPECT_EQ(linkWindowOpened, !*c.message);
        // Select Store ends with IDOK once the link window has been shown, although that window
        // itself was closed with IDCANCEL.
        EXPECT_EQ(code, *c.message ? IDCANCEL : IDOK);
    }
}

TEST_F(RestoreWindows, SelectStoreListsTheTickedFoldersInTreeOrderAndBrowsesForBothPaths) {
    ProcessedStore store(
        {QStringLiteral("Inbox"), QStringLiteral("Inbox\\Projects"), QStringLiteral("Sent")});
    // Answers for the folder browser in the order of the calls. The empty one in the middle plays
    // a user who cancels.
    ScriptedShell shell({QStringLiteral("/picked/old"), QString(), QStringLiteral("/picked/new")});
    ScriptedModalRuns runs({[&](Dialog& d) {
        auto& dlg = static_cast<CSelectStoreDlg&>(d);
        EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("Select Store"));
        // Ticking a store's root selects the root only; the folders below it do not follow.
        Tick(dlg, kRestoreStore);
        EXPECT_EQ(ListedPaths(dlg), QStringList{kRestoreStore}) << "a store's root alone";
        Click(dlg, CSelectStoreDlg::IDC_SELECT_ALL);
        const QStringList all = ListedPaths(dlg);
        // Select All lists every record of the tree, the root included.
        EXPECT_EQ(all.size(), int(dlg.treeRecords().size()));
        // After Select All this click unticks Inbox. Projects below it stays listed, so a parent's
        // tick does not pull its children along in this direction either.
        Tick(dlg, store.FolderPath(QStringLiteral("Inbox")));
        QStringList expected = all;
        expected.removeOne(store.FolderPath(QStringLiteral("Inbox")));
        EXPECT_EQ(ListedPaths(dlg), expected);
        // Tree order puts a child directly in its parent's branch, so Projects comes before Sent
        // although its parent is no longer listed.
        EXPECT_TRUE(expected.indexOf(store.FolderPath(QStringLiteral("Inbox\\Projects"))) <
                    expected.indexOf(store.FolderPath(QStringLiteral("Sent"))));

        Click(dlg, CSelectStoreDlg::IDC_BROWSE_OLD);
        Click(dlg, CSelectStoreDlg::IDC_BROWSE_NEW);  // cancelled: nothing changes
        EXPECT_EQ(dlg.GetDlgItemText(CSelectStoreDlg::IDC_OLD_PATH), QStringLiteral("/picked/old"));
        EXPECT_TRUE(dlg.GetDlgItemText(CSelectStoreDlg::IDC_NEW_PATH).isEmpty());
        Click(dlg, CSelectStoreDlg::IDC_BROWSE_NEW);
        EXPECT_EQ(dlg.GetDlgItemText(CSelectStoreDlg::IDC_NEW_PATH), QStringLiteral("/picked/new"));
        ASSERT_GE(shell.calls().size(), 3u);
        EXPECT_EQ(shell.calls()[0].caption, QStringLiteral("Select old location of saved attachments"));
        EXPECT_EQ(shell.calls()[1].caption, QStringLiteral("Select new location of saved attachments"));
        dlg.resize(dlg.size());
        Render(dlg, QStringLiteral("select-store.png"));

        Click(dlg, CSelectStoreDlg::IDC_UNSELECT_ALL);
        EXPECT_TRUE(ListedPaths(dlg).isEmpty());
        // List and records have to agree: an empty list with ticks left in the records would still
        // hand folders on.
        for (const ST_TREE_STORE_PATH_DEAILS& record : dlg.treeRecords()) EXPECT_EQ(record.checkState, 0);
        Click(dlg, IDCANCEL);
    }});
    CSelectStoreDlg dlg(0);
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

// A failed log-on must not end the dialog: it shows the reason, keeps an empty tree and still
// answers its buttons.
TEST_F(RestoreWindows, SelectStoreShowsWhyItCouldNotLogOnAndStaysOpen) {
    auto failing = fake::make();
    failing->fail(4, platform::com::InvokeKind::Method);
    // The registration holds for the whole process, so from here on each new session is the
    // failing one, until the real class is registered again at the end of the test.
    platform::com::registerClass(QString::fromLatin1(platform::redemption::SessionProgId),
                                 [failing] { return failing; });
    ScriptedModalRuns runs({[&](Dialog& d) {
        auto& dlg = static_cast<CSelectStoreDlg&>(d);
        EXPECT_EQ(dlg.storeTree()->GetCount(), 0);
        ASSERT_EQ(boxes.calls().size(), 1u);
        // Only the closing advice is compared; the text before it is left open.
        EXPECT_TRUE(boxes.calls()[0].text.endsWith(
            QStringLiteral("Please make sure Outlook is installed and configured properly.")));
        EXPECT_EQ(boxes.calls()[0].caption, PRODUCT_TITLE);
        // With an empty tree nothing can be ticked, so OK meets the ordinary folder check. last()
        // skips the log-on box, which is still in the record.
        Click(dlg, IDOK);
        EXPECT_EQ(boxes.texts().last(), QStringLiteral("Please select at least one folder."));
        Click(dlg, IDCANCEL);
    }});
    CSelectStoreDlg dlg(0);
    dlg.DoModal();
    // Later tests in the same process need real sessions. A failed ASSERT in the script leaves
    // only the script, so it does not jump over this line.
    platform::com::registerClass(QString::fromLatin1(platform::redemption::SessionProgId),
                                 [] { return std::make_shared<platform::redemption::RdoSession>(); });
}

// Links and descriptions, plain and zipped, re-pointed after their folder moved, then restored
// from the new place.
TEST_F(RestoreWindows, AMovedTargetFolderIsFollowedAndTheOriginalsComeBackFromThere) {
    // Needed from the zipped Process calls through to the restore at the end, so it lives for the
    // whole test.
    ArchiverProgram archiver;
    ASSERT_TRUE(archiver.running());
    const QStringList folders = {QStringLiteral("Links"), QStringLiteral("ZippedLinks"),
                                 QStringLiteral("Described"), QStringLiteral("ZippedDescribed")};
    // One message in each folder, so every folder should give one summary count and one detail
    // row.
    ProcessedStore store(folders, 1);
    store.Process(folders[0], Leave::Link, false);
    store.Process(folders[1], Leave::Link, true);
    store.Process(folders[2], Leave::Description, false);
    store.Process(folders[3], Leave::Description, true);
    QTemporaryDir disk;
    const QString moved = disk.filePath(QStringLiteral("moved"));
    // From here on the old folder is gone, and each link and description names a place that no
    // longer exists until Update Link has run.
    ASSERT_TRUE(QDir().rename(store.target.path(), moved));

    // The click on OK in the first script opens Update Link, so the second script runs while the
    // first is still inside that click.
    ScriptedModalRuns runs(
        {[&](Dialog& d) {
             auto& dlg = static_cast<CSelectStoreDlg&>(d);
             for (const QString& f : folders) Tick(dlg, store.FolderPath(f));
             dlg.item<Edit>(CSelectStoreDlg::IDC_OLD_PATH)->setText(store.target.path());
             dlg.item<Edit>(CSelectStoreDlg::IDC_NEW_PATH)->setText(moved);
             Click(dlg, IDOK);
         },
         [&](Dialog& d) {
             auto& links = static_cast<CUpdateLinkDlg&>(d);
             ASSERT_TRUE(WaitFor([&] { return links.workEnded(); }));
             EXPECT_EQ(links.GetWindowText(), QStringLiteral("Update Link"));
             for (int r = 0; r < 4; ++r) {
                 EXPECT_EQ(Cell(links.summaryGrid(), r, 2), QStringLiteral("1 of 1 Message Process"));
                 EXPECT_EQ(links.summaryGrid()->GetRow(r)->GetItem(4)->GetValue().toI4(), 1);
             }
             EXPECT_EQ(links.detailsGrid()->GetRowCount(), 4);
             EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
             EXPECT_EQ(boxes.calls().at(0).style, MB_OK | MB_ICONINFORMATION);
             Render(links, QStringLiteral("update-link-ended.png"));
             Click(links, IDCANCEL);
         }});
    CSelectStoreDlg select(0);
    EXPECT_EQ(select.DoModal(), IDOK);

    const QString kPublic = QString::fromLatin1(platform::mailstore::testing::PublicStrings);
    for (const QString& f : folders) {
        SCOPED_TRACE(f.toStdString());
        auto m = store.fx.message(store.FolderPath(f), 0);
        // Three again, as before processing: each original has left one link or one description
        // behind.
        ASSERT_EQ(m->attachmentCount(), 3);
        for (int i = 0; i < 3; ++i) {
            auto a = m->attachment(i);
            if (a->isLink()) {
                // The slash after the folder name makes the whole name count, so a path such as
                // "moved2/x" would not pass.
                EXPECT_TRUE(a->linkPath().startsWith(moved + QLatin1Char('/')))
                    << a->linkPath().toStdString();
                EXPECT_TRUE(QFileInfo::exists(a->linkPath()));
                // For a plain link the existing file is enough; a zipped one must also open.
                if (!f.startsWith(QLatin1String("Zipped"))) continue;
                QProcess unzip;
                // The name before the marker is the entry to extract: "a.txt<Zip File Name>b.zip"
                // gives "a.txt". With -p the entry goes to standard output, so any bytes there
                // show that the archive opens with its password and holds that entry.
                unzip.start(
                    QStringLiteral("unzip"),
                    {QStringLiteral("-P"), QStringLiteral("pa55 word"), QStringLiteral("-p"), a->linkPath(),
                     a->displayName().section(QStringLiteral("<Zip File Name>"), 0, 0)});
                ASSERT_TRUE(unzip.waitForFinished(10000));
                EXPECT_FALSE(unzip.readAllStandardOutput().isEmpty());
                continue;
            }
            const QByteArray bytes = a->contents();
            // A description holds UTF-16 text, so half its byte count is the number of code units.
            // Parsing it back checks the field that a restore reads, not just the wording.
            COutlookMailProcessData back;
            ParseAttachmentInfoText(
                QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2),
                back);
            // Only the leading part of the path was exchanged; the subfolder named after the mail
            // folder is kept, as in "moved/Links".
            EXPECT_EQ(back.targetFolder, moved + QLatin1Char('/') + f);
        }
    }

    SourceFolderList chosen;
    for (const QString& f : folders) chosen.push_back(store.Entry(f));
    // Drops the end box of Update Link, so the comparison below sees the restore's box alone.
    boxes.clear();
    ScriptedModalRuns restore({[&](Dialog& d) {
        auto& dlg = static_cast<CAttachmentRestorDlg&>(d);
        ASSERT_TRUE(WaitFor([&] { return dlg.workEnded(); }));
        EXPECT_EQ(dlg.detailsGrid()->GetRowCount(), 4);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
        Click(dlg, IDCANCEL);
    }});
    CAttachmentRestorDlg dlg(&chosen, RESTORE_FROM_SHORTCUTS, 0);
    dlg.DoModal();
    for (const QString& f : folders) {
        SCOPED_TRACE(f.toStdString());
        auto m = store.fx.message(store.FolderPath(f), 0);
        QStringList expected;
        // The originals are rebuilt from the folder name and message index, as in "Links0". Both
        // lists are sorted, because the order in which attachments come back is not part of the
        // promise.
        for (const auto& a : OriginalAttachments(f + QStringLiteral("0")))
            expected << OriginalLine(a.fileName, a.contentId, a.data);
        expected.sort();
        QString error;
        // Reads the message file itself instead of asking the object `m`, so it proves what was
        // really saved.
        QStringList seen = AttachmentsAsMailReadersSeeThem(m->filePath(), &error);
        seen.sort();
        EXPECT_EQ(seen, expected) << error.toStdString();
        EXPECT_EQ(m->namedProperty(kPublic, QStringLiteral("WOLPProcStatus")), kProcessedRollBack);
    }
}
