// The compaction tool's windows headless, driven as a person would through the real window
// layer, worker and provider windows; message boxes and modal runs answered by script.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QTest>
#include <atomic>
#include <thread>

#include "CompactStorage/CompactStorageApp.h"
#include "CompactStorage/CompactStorageDlg.h"
#include "CompactStorage/CompactStorageResources.h"
#include "CompactStorage/SCProgressDlg.h"
#include "common/windows/GenericListCtrl.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/mapi/Mapi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::mailstore::Profile;
using platform::mailstore::testing::FixtureMessage;
using platform::mailstore::testing::FixtureStore;
using platform::mailstore::testing::StoreFixture;
namespace win = platform::win;
namespace seams = platform::mapi::seams;

namespace {

// Tests rely on this order: row n of the store dialog is compared with entry n, and stores()
// appends the mailbox after these, which makes it store 3 in the profile.
const QStringList kStores = {QStringLiteral("Personal Folders"), QStringLiteral("Archive 2023"),
                             QStringLiteral("Projects")};

// Polls the condition and pumps the calling thread's events between checks, so queued signals and
// window messages can arrive while it waits. The condition is tested before the deadline, so one
// that already holds succeeds even with no time left. The compaction hooks call it too, and there
// it pumps the compacting thread and not the test's.
bool waitFor(const std::function<bool()>& condition, int ms = 30000) {
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

// Shows the window and lets its pending events run before grabbing it, so that the picture has the
// laid-out state. The picture goes to a folder under the build's render directory, which is
// created if needed. A failed ASSERT here leaves only this helper; the calling step goes on.
void render(QWidget& window, const QString& name) {
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    QDir().mkpath(dir);
    window.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.grab().save(dir + QLatin1Char('/') + name));
}

// Sends a real mouse click, so a disabled button ignores it as it would a person's. Where the
// click opens another modal window, that window's scripted step has run by the time this returns.
// An id without a button fails the assertion and sends nothing.
void click(Dialog& dialog, int id) {
    auto* button = dialog.item<QAbstractButton>(id);
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Sets the mark through the list's own call and not by mouse, so it does not depend on where the
// check box is drawn.
void tick(CGenericListCtrl* list, int row) { list->SetCheck(row, true); }

// Reads column 1 of the progress list from top to bottom; column 0 there holds the store name. The
// result has one entry per store being compacted, so its length is checked along with the texts.
QStringList statuses(CSCProgressDlg& progress) {
    QStringList out;
    for (int row = 0; row < progress.statusList()->GetItemCount(); ++row)
        out.append(progress.statusList()->GetItemText(row, 1));
    return out;
}

// Three personal-folder stores (and a mailbox the tool does not list), each with an Inbox of
// three messages, two of them flagged deleted; the owner window the Tools page would be.
class CompactStorage : public ::testing::Test {
protected:
    // Turns the generated profile into the one the tests need: store 3, the mailbox, loses its
    // personal-folders mark, and the edited profile is saved because the tool reads it from disk.
    // The resources have to be registered before a dialog is built from its template.
    CompactStorage() : fx(stores()) {
        RegisterCompactStorageResources();
        auto profile = Profile::load(fx.profilePath());
        profile->stores[3].personalFolders = false;
        profile->save(fx.profilePath());
        for (const QString& store : kStores) {
            // Appending T to the file name is what flags messages 0 and 2 as deleted. Only message
            // 1 outlives a compaction, so an Inbox counts 3 before and 1 after.
            for (int i : {0, 2}) {
                const QString file = fx.messageFile(store + QStringLiteral("\\Inbox"), i);
                EXPECT_TRUE(QFile::rename(file, file + QLatin1Char('T')));
            }
        }
    }
    // The hooks are shared by the whole process and capture locals of the test by reference, so
    // one left installed would reach into a finished test.
    ~CompactStorage() override { seams::Reset(); }

    // Builds the fixture's store list with the same Inbox in each. The default mark is computed
    // before the append, while the list is still empty for the first store only, so exactly one
    // store is the default.
    static QList<FixtureStore> stores() {
        QList<FixtureStore> out;
        for (const QString& name : kStores + QStringList{QStringLiteral("Mailbox - Dana")})
            out.append({.displayName = name,
                        .folders = {{.path = QStringLiteral("Inbox"),
                                     .messages = {FixtureMessage{.subject = QStringLiteral("a")},
                                                  FixtureMessage{.subject = QStringLiteral("b")},
                                                  FixtureMessage{.subject = QStringLiteral("c")}}}},
                        .isDefault = out.isEmpty()});
        return out;
    }

    // Counts what is in the folder on disk, flagged messages included, so it tells whether a store
    // was really compacted whatever the windows say: 3 means untouched, 1 means done.
    int messagesIn(const QString& store) const {
        return int(fx.folder(store + QStringLiteral("\\Inbox"))->messageNames().size());
    }

    // Runs the store dialog; the first step acts on it, the next ones on the windows it opens.
    int run(std::vector<Dialog::ModalScript> steps) {
        // The script has to be in place before DoModal, since it answers the modal runs in the
        // order they open: first the store dialog, then the progress window, then the confirmation
        // if there is one.
        ScriptedModalRuns runs(std::move(steps));
        CCompactStorageDlg dlg(owner.handle());
        const int code = dlg.DoModal();
        // Copied out because the script object dies with this function, while the tests check the
        // opened windows afterwards.
        templates = runs.templates();
        return code;
    }

    // The progress window's step: waits until the work is done and the button reads "Close".
    static bool waitUntilDone(CSCProgressDlg& progress) {
        return waitFor([&] { return progress.GetDlgItemText(IDCANCEL) == QLatin1String("Close"); });
    }

    // Declared first, so the profile and stores exist before the other members are built and
    // outlast them on the way out.
    StoreFixture fx;
    win::Window owner{QStringLiteral("#32770"), QStringLiteral("Tools")};
    // Collects every message box of the test, over several calls of run() as well; a test that
    // runs twice has to clear it in between to compare whole lists.
    ScriptedMessageBoxes boxes;
    // Template ids of the windows opened by the latest run(), in order of opening. Each run
    // replaces them.
    std::vector<int> templates;
};

// A number counts only when a quote follows the quoted program path. Leading blanks are skipped
// and reading stops at the first non-digit, so "  42abc" gives 42. Text without a number, an
// unquoted number and one too large, such as 99999999999, all give 0.
TEST(CompactStorageCommandLine, TheOwnerHandleFollowsTheQuotedPathAndAQuote) {
    const struct {
        const char* commandLine;
        win::HWND handle;
    } cases[] = {
        {"\"/opt/tavrin/TavrinCompactStorage\" \"4711", 4711},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"  42abc", 42},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"-7", -7},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"0", 0},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"text", 0},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"", 0},
        {"\"/opt/tavrin/TavrinCompactStorage\" 4711", 0},
        {"\"/opt/tavrin/TavrinCompactStorage\"", 0},
        {"\"/opt/tavrin/TavrinCompactStorage\" \"99999999999", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCompactStorageApp::ReadOwnerHandle(QString::fromLatin1(c.commandLine)), c.handle)
            << c.commandLine;
}

// InitInstance returns false in every case, with or without a dialog, so its result cannot tell
// them apart; the list of opened templates does. The last case offers a well-formed number that
// belongs to no window.
TEST(CompactStorageCommandLine, OnlyALiveOwnerWindowGetsTheDialog) {
    RegisterCompactStorageResources();
    win::Window tools(QStringLiteral("#32770"), QStringLiteral("Tools"));
    const QString path = QStringLiteral("\"/opt/tavrin/TavrinCompactStorage\" \"");
    const struct {
        QString parameter;
        bool dialog;
    } cases[] = {
        {QString::number(tools.handle()), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("text"), false},
        {QString(), false},
        {QString::number(tools.handle() + 1000), false},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so that its template list starts empty.
        ScriptedModalRuns runs;
        // The path text already ends with the opening quote, so the parameter is appended bare.
        EXPECT_FALSE(CCompactStorageApp(path + c.parameter).InitInstance());
        EXPECT_EQ(runs.templates(), c.dialog ? std::vector<int>{CCompactStorageDlg::IDD} : std::vector<int>{})
            << c.parameter.toStdString();
    }
}

// "All storages" is the initial choice, and the list is disabled as long as it holds. Switching
// the choice back and forth must not lose the marks, and leaving with Cancel must not compact
// anything.
TEST_F(CompactStorage, TheDialogListsThePersonalFolderStoresAndIsDrawn) {
    const int code = run({[&](Dialog& d) {
        auto& dlg = static_cast<CCompactStorageDlg&>(d);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Compact Storage"));
        EXPECT_EQ(dlg.owner(), owner.handle());
        CGenericListCtrl* list = dlg.storeList();
        ASSERT_EQ(list->GetItemCount(), 3);
        // Names stand in column 1 here, unlike in the progress window's list, which has them in
        // column 0. The mailbox must not take a row, hence three rows and not four.
        for (int row = 0; row < 3; ++row) EXPECT_EQ(list->GetItemText(row, 1), kStores[row]);
        EXPECT_EQ(list->m_nMinColumnWidth, 20);
        EXPECT_EQ(list->GetColumnWidth(0), 20);
        EXPECT_EQ(dlg.IsDlgButtonChecked(IDC_ALL_STORAGES), BST_CHECKED);
        EXPECT_FALSE(list->isEnabled());
        auto* button = dlg.item<Button>(IDOK);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_EQ(button->toolTip(), QStringLiteral("Compact selected storage"));

        click(dlg, IDC_SELECTED_STORAGES);
        EXPECT_TRUE(list->isEnabled());
        tick(list, 1);
        render(dlg, QStringLiteral("compact-storage.png"));
        click(dlg, IDC_ALL_STORAGES);
        EXPECT_FALSE(list->isEnabled());
        EXPECT_TRUE(list->GetCheck(1));  // kept while disabled
        click(dlg, IDCANCEL);
    }});
    EXPECT_EQ(code, IDCANCEL);
    EXPECT_EQ(templates, std::vector<int>{CCompactStorageDlg::IDD});
    // Still 3 in each, although a store was ticked before Cancel.
    for (const QString& store : kStores) EXPECT_EQ(messagesIn(store), 3);
}

// Confirming with nothing ticked shows a message and leaves the dialog open, so the step must
// close it itself. No progress window may appear, which the single template proves.
TEST_F(CompactStorage, CompactNowWithoutAStoreAsksForOneAndStays) {
    run({[&](Dialog& d) {
        auto& dlg = static_cast<CCompactStorageDlg&>(d);
        click(dlg, IDC_SELECTED_STORAGES);
        click(dlg, IDOK);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Please select at least one store.")});
        EXPECT_EQ(boxes.calls()[0].caption, QStringLiteral("Tavrin for Attachment Management"));
        EXPECT_FALSE(dlg.ended());
        click(dlg, IDCANCEL);
    }});
    EXPECT_EQ(templates, std::vector<int>{CCompactStorageDlg::IDD});

    // Without a profile the list is empty, and "All storages" finds nothing either.
    boxes.clear();
    // The profile has to go before the next dialog is opened, because the rows are read at opening
    // and do not follow later changes.
    ASSERT_TRUE(QFile::remove(fx.profilePath()));
    run({[&](Dialog& d) {
        EXPECT_EQ(static_cast<CCompactStorageDlg&>(d).storeList()->GetItemCount(), 0);
        click(d, IDOK);
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Please select at least one store.")});
        click(d, IDCANCEL);
    }});
}

// "All storages" compacts every listed store whatever the check boxes show; the provider's
// windows are found, hidden and driven for each; after the end Cancel reads "Close" and closes.
TEST_F(CompactStorage, AllStoragesCompactsEveryStoreThroughTheProviderWindows) {
    // Atomic because the hook raises it on the compacting thread while the test reads it on its
    // own.
    std::atomic<int> hiddenBoth{0};
    // Holds the compaction at each step until both provider windows exist and are hidden. If that
    // never happens, the wait runs out, nothing is counted and the check against 3 below fails.
    seams::SetCompactionStepHook([&] {
        // On the compacting thread: the hider's request arrives with this thread's messages.
        if (waitFor([] {
                const win::HWND settings = win::FindWindowW({}, platform::mapi::CAPTION_PST_SETTINGS);
                const win::HWND progress = win::FindWindowW({}, platform::mapi::CAPTION_PST_COMPACT_PROGRESS);
                return settings && progress && !win::IsWindowVisible(settings) &&
                       !win::IsWindowVisible(progress);
            }))
            ++hiddenBoth;
    });
    const int code =
        run({[&](Dialog& d) {
                 auto& dlg = static_cast<CCompactStorageDlg&>(d);
                 click(dlg, IDC_SELECTED_STORAGES);
                 // Only row 0 is ticked before the choice returns to all stores. Three rows and
                 // three compacted stores therefore show that the marks were ignored.
                 tick(dlg.storeList(), 0);
                 click(dlg, IDC_ALL_STORAGES);
                 click(dlg, IDOK);
             },
             [&](Dialog& d) {
                 auto& progress = static_cast<CSCProgressDlg&>(d);
                 EXPECT_EQ(progress.windowTitle(), QStringLiteral("Storages compacting progress"));
                 // 100 divided by 3 listed stores, cut to a whole number. Three steps give only
                 // 99, so the 100 checked below has to be set separately at the end.
                 EXPECT_EQ(progress.step(), 33);
                 ASSERT_TRUE(waitUntilDone(progress));
                 EXPECT_EQ(statuses(progress), QStringList(3, QStringLiteral("Success")));
                 EXPECT_EQ(progress.progressBar()->value(), 100);
                 EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
                 EXPECT_EQ(boxes.calls()[0].style, MB_OK | MB_ICONINFORMATION);
                 EXPECT_EQ(boxes.calls()[0].owner, &progress);
                 render(progress, QStringLiteral("compact-progress.png"));
                 click(progress, IDCANCEL);
                 EXPECT_TRUE(progress.ended());
             }});
    // The store dialog ends with IDOK once the progress window is closed, without a further click.
    EXPECT_EQ(code, IDOK);
    EXPECT_EQ(templates, (std::vector<int>{CCompactStorageDlg::IDD, CSCProgressDlg::IDD}));
    for (const QString& store : kStores) EXPECT_EQ(messagesIn(store), 1) << store.toStdString();
    EXPECT_EQ(messagesIn(QStringLiteral("Mailbox - Dana")), 3);
    // A lower bound of one for each of the three stores, because the hook may run more than once
    // in a compaction.
    EXPECT_GE(hiddenBoth, 3);
    // Zero means no such window: the provider's settings window must be gone when the run is over.
    EXPECT_EQ(win::FindWindowW({}, platform::mapi::CAPTION_PST_SETTINGS), 0);
}

// The step comes from the number of listed stores, not selected ones: 100 / 3 = 33. Two compacted
// stores bring the bar to 66, and the end of the work takes it to 100.
TEST_F(CompactStorage, TwoSelectedOfThreeListedStepTheBarByThirds) {
    // Declared outside the steps because the handler connected to the bar writes to it and the
    // values are checked after the window is gone.
    QList<int> values;
    run({[&](Dialog& d) {
             auto& dlg = static_cast<CCompactStorageDlg&>(d);
             click(dlg, IDC_SELECTED_STORAGES);
             tick(dlg.storeList(), 0);
             tick(dlg.storeList(), 2);
             click(dlg, IDOK);
         },
         [&](Dialog& d) {
             auto& progress = static_cast<CSCProgressDlg&>(d);
             // Connected before the first wait, so that no change of the bar is missed.
             QObject::connect(progress.progressBar(), &QProgressBar::valueChanged,
                              [&](int v) { values.append(v); });
             ASSERT_EQ(progress.statusList()->GetItemCount(), 2);
             EXPECT_EQ(progress.statusList()->GetItemText(0, 0), kStores[0]);
             // The progress list has rows for the ticked stores only, so the third store moves up
             // to row 1.
             EXPECT_EQ(progress.statusList()->GetItemText(1, 0), kStores[2]);
             // Checked before waitUntilDone starts pumping events.
             EXPECT_EQ(statuses(progress), QStringList(2, QStringLiteral("Waiting")));
             ASSERT_TRUE(waitUntilDone(progress));
             EXPECT_EQ(statuses(progress), QStringList(2, QStringLiteral("Success")));
             click(progress, IDCANCEL);
         }});
    EXPECT_EQ(values, (QList<int>{33, 66, 100}));
    EXPECT_EQ(messagesIn(kStores[0]), 1);
    EXPECT_EQ(messagesIn(kStores[1]), 3);
    EXPECT_EQ(messagesIn(kStores[2]), 1);
}

// Stop confirmed while the first of three stores compacts: that compaction stops, its row and
// the others read "Cancelled", nothing more is compacted and the end says the user aborted.
TEST_F(CompactStorage, StopConfirmedDuringTheFirstStoreCancelsItAndTheRest) {
    // These two flags hold the first compaction in place. The hook reports that it has begun and
    // then waits for the test to confirm the stop; without this the store could be finished before
    // the click arrives.
    std::atomic<bool> reached{false}, confirmed{false};
    seams::SetCompactionStepHook([&] {
        reached = true;
        waitFor([&] { return confirmed.load(); });
    });
    run({[&](Dialog& d) { click(d, IDOK); },
         [&](Dialog& d) {
             auto& progress = static_cast<CSCProgressDlg&>(d);
             // Besides waiting for the hook, this pumps the test's events, which lets the first
             // row change to "Processing..." before it is read.
             ASSERT_TRUE(waitFor([&] { return reached.load(); }));
             EXPECT_EQ(statuses(progress),
                       (QStringList{QStringLiteral("Processing..."), QStringLiteral("Waiting"),
                                    QStringLiteral("Waiting")}));
             click(progress, IDCANCEL);
             // The confirmation was answered within the click, so the accepted stop already shows:
             // the button stays disabled until the work has ended and it can serve as "Close".
             EXPECT_FALSE(progress.item<QWidget>(IDCANCEL)->isEnabled());
             // Released only now, so the compaction resumes with the stop already requested.
             confirmed = true;
             ASSERT_TRUE(waitUntilDone(progress));
             EXPECT_EQ(statuses(progress), QStringList(3, QStringLiteral("Cancelled")));
             EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process aborted by user.")});
             click(progress, IDCANCEL);
         },
         [&](Dialog& d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Tavrin for Attachment Management"));
             QStringList texts;
             // All labels are searched because the test needs the question's text and not the
             // place where the template puts it.
             for (auto* label : d.findChildren<QLabel*>()) texts.append(label->text());
             EXPECT_TRUE(texts.contains(QStringLiteral("Are you sure you want to stop the process?")));
             render(d, QStringLiteral("compact-confirmation.png"));
             click(d, IDOK);  // Yes
         }});
    EXPECT_EQ(templates,
              (std::vector<int>{CCompactStorageDlg::IDD, CSCProgressDlg::IDD, IDD_CONFORMATION_DIALOG}));
    // Even the first store keeps its flagged messages, although its compaction had begun when the
    // stop came.
    for (const QString& store : kStores) EXPECT_EQ(messagesIn(store), 3) << store.toStdString();
}

// The counterpart of the confirmed stop, held at the same point by the same pair of flags. After
// "No" the button stays enabled, so a later stop would still be possible, and all three stores are
// finished.
TEST_F(CompactStorage, StopAnsweredNoChangesNothing) {
    std::atomic<bool> reached{false}, answered{false};
    seams::SetCompactionStepHook([&] {
        reached = true;
        waitFor([&] { return answered.load(); });
    });
    run({[&](Dialog& d) { click(d, IDOK); },
         [&](Dialog& d) {
             auto& progress = static_cast<CSCProgressDlg&>(d);
             ASSERT_TRUE(waitFor([&] { return reached.load(); }));
             click(progress, IDCANCEL);
             EXPECT_TRUE(progress.item<QWidget>(IDCANCEL)->isEnabled());
             // Set after the answer, so the question is asked and refused while the first store is
             // still in work.
             answered = true;
             ASSERT_TRUE(waitUntilDone(progress));
             EXPECT_EQ(statuses(progress), QStringList(3, QStringLiteral("Success")));
             EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
             click(progress, IDCANCEL);
         },
         [&](Dialog& d) { click(d, IDCANCEL); }});  // No
    for (const QString& store : kStores) EXPECT_EQ(messagesIn(store), 1);
}

// The store disappears between the listing and the compaction. Its row fails, the next one is
// still processed, and the closing message is the same as without a failure, so only the status
// column shows what went wrong.
TEST_F(CompactStorage, AStoreGoneSinceTheListingFailsAndTheRunGoesOn) {
    run({[&](Dialog& d) {
             auto profile = Profile::load(fx.profilePath());
             // Index 1 is "Archive 2023". Removing it inside the step matters: the dialog has its
             // three rows by then and keeps them.
             profile->stores.removeAt(1);
             ASSERT_TRUE(profile->save(fx.profilePath()));
             click(d, IDOK);
         },
         [&](Dialog& d) {
             auto& progress = static_cast<CSCProgressDlg&>(d);
             ASSERT_TRUE(waitUntilDone(progress));
             EXPECT_EQ(statuses(progress), (QStringList{QStringLiteral("Success"), QStringLiteral("Failed"),
                                                        QStringLiteral("Success")}));
             EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
             click(progress, IDCANCEL);
         }});
    EXPECT_EQ(messagesIn(kStores[0]), 1);
    EXPECT_EQ(messagesIn(kStores[2]), 1);
}

// A compaction that cannot be done is no success.
TEST_F(CompactStorage, AStoreThatCannotBeCompactedFails) {
    const QString lock =
        fx.folder(kStores[1] + QStringLiteral("\\Inbox"))->directory() + QStringLiteral("/.tavrin/lock");
    // A directory takes the place of the lock file, so the folder cannot be locked by opening that
    // file. A file of that name has to go first, since mkpath fails over one; the result is not
    // checked because there may be none.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    run({[&](Dialog& d) { click(d, IDOK); },
         [&](Dialog& d) {
             auto& progress = static_cast<CSCProgressDlg&>(d);
             ASSERT_TRUE(waitUntilDone(progress));
             EXPECT_EQ(statuses(progress), (QStringList{QStringLiteral("Success"), QStringLiteral("Failed"),
                                                        QStringLiteral("Success")}));
             click(progress, IDCANCEL);
         }});
}

// The progress window is a child of the store dialog, which must outlive it. A close request, the
// system menu and Cancel are therefore all tried on the parent while the work is running.
TEST_F(CompactStorage, TheStoreDialogCannotBeClosedWhileTheCompactionRuns) {
    run({[&](Dialog& d) { click(d, IDOK); },
         [&](Dialog& d) {
             auto* store = qobject_cast<Dialog*>(d.parentWidget());
             ASSERT_TRUE(store);
             // Sent and not posted, so the dialog has already dealt with the request when the next
             // line asks whether it ended.
             win::SendMessageW(store->GetSafeHwnd(), WM_CLOSE, 0, 0);
             EXPECT_FALSE(store->ended());
             EXPECT_FALSE(store->GetSystemMenu()->actions().front()->isEnabled());
             EXPECT_FALSE(store->item<QWidget>(IDCANCEL)->isEnabled());
             ASSERT_TRUE(waitUntilDone(static_cast<CSCProgressDlg&>(d)));
             click(d, IDCANCEL);
         }});
    // Only the store dialog and the progress window: the refused close did not open a
    // confirmation.
    EXPECT_EQ(templates.size(), 2u);
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Process completed successfully.")});
}

}  // namespace
