// The scheduler window headless, driven as a person and the main window program would.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include "OrbanelScheduler/OrbanelSchedulerDlg.h"
#include "OrbanelScheduler/SchedulerIds.h"
#include "SchedulerTestSupport.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/VisualManager.h"
#include "platform/win/Window.h"

using namespace platform::ui;
using platform::com::Variant;

namespace {

// Runs posted work and then up to 20 ms of Qt events per round until the condition holds or the
// time is up. The condition is asked once more after the loop, so a success in the last round
// still counts; it is evaluated repeatedly and must therefore have no side effects.
bool SpinUntil(const std::function<bool()>& done, int milliseconds = 10000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired()) {
        drainPosted();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

QString Cell(CBCGPGridCtrl* grid, int row, int column) {
    CBCGPGridRow* r = grid->GetRow(row);
    CBCGPGridItem* item = r ? r->GetItem(column) : nullptr;
    return item ? item->FormatItem() : QStringLiteral("<none>");
}

// Member order matters: the clock, the program folder and the notification area are built before
// the dialog and outlive it. The dialog object exists before SetUp runs, but its window is created
// only in Start, when both rules are already in the database.
class SchedulerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test works on a folder
        // without a database.
        ASSERT_FALSE(folder.database().isEmpty());
        first = folder.add(TestProgramFolder::ScheduledRule(QStringLiteral("Invoices"), TimeOfDay(10)));
        second = folder.add(TestProgramFolder::ScheduledRule(QStringLiteral("Reports"), TimeOfDay(18, 30)));
    }
    // Called by the tests themselves and not by SetUp, so that a test can first change the
    // surroundings, such as making the notification area unavailable. The posted work is drained
    // before returning, so start-up effects can be checked at once.
    void Start() {
        ASSERT_TRUE(dlg.Create());
        dlg.KillTimer(IDT_SCHEDULE_TICK);  // ticks are driven by the tests
        dlg.show();
        drainPosted();
    }

    TestClock clock{Monday(9)};
    TestProgramFolder folder;
    ScriptedNotificationArea area;
    std::int32_t first = 0, second = 0;
    COrbanelSchedulerDlg dlg;
};

}  // namespace

TEST_F(SchedulerWindow, StartsInTheTrayAndAlternatesWithItsIcon) {
    Start();
    EXPECT_TRUE(dlg.isHidden()) << "the start-up notice hides the window";
    EXPECT_TRUE(dlg.iconShown());
    // Fatal because the next check indexes the first icon.
    ASSERT_EQ(area.icons().size(), 1u);
    EXPECT_EQ(area.icons()[0]->tip(), kTrayTip);
    EXPECT_NE(platform::win::FindWindowW(QString(), CAPTION_SCHEDULER), 0)
        << "the main window's watch finds it";

    dlg.trayIcon().simulate(WM_LBUTTONDBLCLK);
    // The window need not be visible when the simulated click returns, so the test waits for it.
    ASSERT_TRUE(SpinUntil([&] { return !dlg.isHidden(); }));
    EXPECT_FALSE(dlg.iconShown());
    EXPECT_TRUE(area.icons().empty());

    // These are the keys a dialog normally takes as Cancel and OK; here they must neither hide the
    // window nor end the dialog.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    drainPosted();
    EXPECT_FALSE(dlg.isHidden()) << "Escape and Enter do nothing";
    EXPECT_FALSE(dlg.ended());

    dlg.close();  // the close box
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_TRUE(dlg.iconShown());
    EXPECT_FALSE(dlg.ended());

    // The script holds one answer, used up by the first right click; the second right click finds
    // none and counts as a dismissed menu. The object has to live across both clicks because its
    // record of shown menus is compared after each.
    ScriptedPopupMenus menus({ID_TRAY_OPEN});
    dlg.trayIcon().simulate(WM_RBUTTONDOWN);
    ASSERT_TRUE(SpinUntil([&] { return !dlg.isHidden(); })) << "\"Open\" shows the window";
    ASSERT_EQ(menus.shown().size(), 1u);
    EXPECT_EQ(menus.shown()[0].items, QStringList({"Open"}));
    EXPECT_EQ(menus.shown()[0].flags, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN);
    EXPECT_FALSE(dlg.iconShown());
    dlg.close();
    dlg.trayIcon().simulate(WM_RBUTTONDOWN);  // dismissed this time
    drainPosted();
    ASSERT_EQ(menus.shown().size(), 2u);
    EXPECT_EQ(menus.shown()[1].defaultItem, 0) << "\"Open\" became the default item";
    EXPECT_TRUE(dlg.isHidden());
}

// Hiding depends on the icon having been added: a hidden window without an icon would leave the
// user nothing to click to bring it back.
TEST_F(SchedulerWindow, WithoutAnIconTheWindowStaysVisibleAndTheNextCloseTriesAgain) {
    area.setAvailable(false);
    Start();
    EXPECT_FALSE(dlg.isHidden());
    EXPECT_FALSE(dlg.iconShown());
    // Start has already tried to add the icon, so the count is taken as a baseline and the later
    // check measures the close alone: exactly one more attempt.
    const int tries = area.addAttempts();
    dlg.close();
    EXPECT_FALSE(dlg.isHidden());
    EXPECT_EQ(area.addAttempts(), tries + 1);
    area.setAvailable(true);
    dlg.close();
    EXPECT_TRUE(dlg.isHidden());
    EXPECT_TRUE(dlg.iconShown());
}

// Covers two different reactions: a changed-rules notice rebuilds the grid, while a deleted-rule
// notice alters only the schedule list and leaves the grid as it was.
TEST_F(SchedulerWindow, NoticesFromTheMainWindowReloadTheSchedules) {
    Start();
    CBCGPGridCtrl* grid = dlg.scheduledRulesGrid();
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 0), "1");
    EXPECT_EQ(Cell(grid, 0, 1), "Invoices");
    // The expected text comes from the formatter itself, so this checks that grid row 1 belongs to
    // schedule entry 1, not how the description is worded.
    EXPECT_EQ(Cell(grid, 1, 2), FormatScheduleDescription(*dlg.scheduleList().entries[1]));
    EXPECT_EQ(Cell(grid, 1, 3), "All Messages");
    EXPECT_EQ(Cell(grid, 1, 4), "Yes");
    EXPECT_EQ(Cell(grid, 1, 5), "No");

    const std::int32_t third =
        folder.add(TestProgramFolder::ScheduledRule(QStringLiteral("Photos"), TimeOfDay(7)));
    PostRulesChangedNotice();
    // The notice is posted, so the third row appears only once messages have been processed.
    ASSERT_TRUE(SpinUntil([&] { return grid->GetRowCount() == 3; }));
    EXPECT_EQ(Cell(grid, 2, 1), "Photos");

    {
        // The inner scope closes this database object before the deletion notice goes out.
        CRuleDatabase db(folder.path());
        ASSERT_EQ(db.DeleteRule(QString::number(first)), 1);
    }
    // Nothing is drained between this call and the checks, so the schedule list must already be
    // updated when it returns.
    NotifySchedulerRuleDeleted(first);
    const auto& entries = dlg.scheduleList().entries;
    // The entry is not removed but blanked and placed last: first, second, third becomes second,
    // third, 0, and the size stays 3.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->ruleId, second);
    EXPECT_EQ(entries[1]->ruleId, third);
    EXPECT_EQ(entries[2]->ruleId, 0) << "the deleted rule is no longer due";
    EXPECT_EQ(grid->GetRowCount(), 3) << "its row stays until the next full reload";
    EXPECT_EQ(Cell(grid, 0, 1), "Invoices");
}

TEST_F(SchedulerWindow, ACopyDataShorterThanARuleIdChangesNothing) {
    Start();
    const platform::win::HWND hwnd = dlg.GetSafeHwnd();
    const QByteArray shortNotice("\x01\x00", 2);
    // The fields are the data value, the byte count and the pointer. A rule id is four bytes, so
    // the first two cases are too short; the third claims 20 bytes but has no data, which a length
    // check alone would let through.
    const platform::win::COPYDATASTRUCT cases[] = {
        {0, 2, shortNotice.constData()},
        {0, 0, nullptr},
        {0, 20, nullptr},
    };
    for (const auto& cds : cases) {
        // A sent message is handled before the call returns, so the list can be compared straight
        // away.
        platform::win::SendMessageW(hwnd, platform::win::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        ASSERT_EQ(dlg.scheduleList().entries.size(), 2u);
        EXPECT_EQ(dlg.scheduleList().entries[0]->ruleId, first);
        EXPECT_EQ(dlg.scheduleList().entries[1]->ruleId, second);
    }
}

TEST_F(SchedulerWindow, TheQuitRequestEndsTheDialogAndTakesTheIconAway) {
    Start();
    ASSERT_TRUE(dlg.iconShown());
    // Unlike the close box, which only hides the window, this request ends the dialog. The 1 is
    // the reply to the sender and is separate from the dialog's end code, 0.
    EXPECT_EQ(platform::win::SendMessageW(dlg.GetSafeHwnd(), WM_APP_SCHEDULER_QUIT, 0, 0), 1);
    EXPECT_TRUE(dlg.ended());
    EXPECT_EQ(dlg.endCode(), 0);
    EXPECT_FALSE(dlg.iconShown());
    EXPECT_TRUE(area.icons().empty());
}

TEST_F(SchedulerWindow, BothGridsFilledAreDrawnToAPng) {
    applyVisualManagerLook();
    // With no icon to be had the window stays visible after Start, ready to be drawn.
    area.setAvailable(false);
    Start();
    RuleInfoList rules;
    for (const char* name : {"Invoices", "Reports"}) {
        auto rule = std::make_unique<ST_RULE_INFO>();
        rule->generalPage.ruleName = QString::fromLatin1(name);
        ST_SELECTED_STORE_PATH_DEAILS inbox;
        inbox.folderPath = QStringLiteral("Personal Folders\\Inbox");
        rule->sourceFolders.push_back(inbox);
        // The folder is copied into the list, so changing the path afterwards leaves the first
        // entry alone. Invoices has one source folder and Reports two, which gives the 1 + 2 = 3
        // status rows expected below.
        if (rule->generalPage.ruleName == QLatin1String("Reports")) {
            inbox.folderPath = QStringLiteral("Personal Folders\\Inbox\\Reports");
            rule->sourceFolders.push_back(inbox);
        }
        rules.push_back(std::move(rule));
    }
    dlg.FillRunStatusGrid(rules);
    CBCGPGridCtrl* status = dlg.runStatusGrid();
    ASSERT_EQ(status->GetRowCount(), 3);
    EXPECT_EQ(Cell(status, 2, 2), "Personal Folders\\Inbox\\Reports");
    EXPECT_EQ(Cell(status, 0, 3), "Waiting...");
    EXPECT_EQ(Cell(status, 0, 4), "0%");
    EXPECT_EQ(Cell(status, 0, 5), "0");
    // Progress is written straight into the cells, since no rule is run here. Row 0 looks
    // finished, row 1 failed and row 2 partly done: 2 of 3 is 66 percent, rounded down.
    status->GetRow(0)->GetItem(3)->SetValue(Variant::fromString(QStringLiteral("3 of 3 Message Process")));
    SetGridItemInt(status->GetRow(0)->GetItem(4), 100);
    SetGridItemInt(status->GetRow(0)->GetItem(5), 3);
    status->GetRow(1)->GetItem(3)->SetValue(Variant::fromString(QStringLiteral("Failed...")));
    status->GetRow(2)->GetItem(3)->SetValue(Variant::fromString(QStringLiteral("2 of 3 Message Process")));
    SetGridItemInt(status->GetRow(2)->GetItem(4), 66);
    // Pending updates are worked off first so that the picture shows the new cell values.
    drainPosted();
    QCoreApplication::processEvents();
    const QImage image = dlg.grab().toImage();
    const QString dir = QStringLiteral(TAVRIN_RENDER_DIR) + QStringLiteral("/ui-render");
    // Saving an image does not create folders, so the directory has to exist first.
    QDir().mkpath(dir);
    ASSERT_TRUE(image.save(dir + QStringLiteral("/scheduler-window.png")));
    // The size is derived from the dialog units, not fixed in pixels.
    EXPECT_EQ(image.size(), dluToPixels(QSize(330, 260)));
}
