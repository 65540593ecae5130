// Whole batches: the window's ticks, the real worker thread, the engine and a fixture store.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>

#include "OrbanelScheduler/OrbanelSchedulerDlg.h"
#include "OrbanelScheduler/SchedulerIds.h"
#include "SchedulerTestSupport.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/EngineVariant.h"
#include "common/engine/MessageMarkers.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TrayIcon.h"
#include "platform/win/Window.h"

using namespace platform::mailstore::testing;
using namespace platform::ui;

namespace {

// Runs whole batches through a real COrbanelSchedulerDlg and checks the files saved, the marks
// left on messages and the run status grid. A test adds rules to the program folder, calls Start,
// then moves the clock and fires the timer handler with Tick. A tick with due rules queues their
// ids and starts a worker, which waits for the run event, takes the queue and fills the grid. Some
// tests take that event themselves to keep a worker waiting, and they check a batch's results only
// after its workers have ended.
const QString kStore = QStringLiteral("Personal Folders");
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
const QString kPublic = QString::fromLatin1(PublicStrings);

// Each message has one attachment holding the subject's bytes, so the number of messages done
// equals the number of files saved.
FixtureMessage Mail(const QString& subject, const QString& file, bool read = false) {
    FixtureMessage m;
    m.subject = subject;
    m.read = read;
    FixtureAttachment a;
    a.fileName = file;
    a.data = subject.toUtf8();
    m.attachments = {a};
    return m;
}

QString Cell(CBCGPGridCtrl* grid, int row, int column) {
    CBCGPGridRow* r = grid->GetRow(row);
    CBCGPGridItem* item = r ? r->GetItem(column) : nullptr;
    return item ? item->FormatItem() : QStringLiteral("<none>");
}

// A message without the property gives an empty string, which is how the tests recognise an
// unmarked one.
QString Status(const platform::mailstore::Message& m) {
    return m.namedProperty(kPublic, QStringLiteral("WOLPProcStatus")).value_or(QString());
}

// Members are destroyed in reverse order, so dlg goes first and ends its workers while the store,
// the target folder, the program folder and the clock they work with still exist. Keep dlg last.
class ScheduledBatch : public ::testing::Test {
protected:
    ScheduledBatch()
        : fx({{.folders = {{.path = QStringLiteral("Inbox"),
                            .messages = {Mail("one", "a.pdf"), Mail("two", "b.pdf"), Mail("three", "c.pdf")}},
                           {.path = QStringLiteral("Other"), .messages = {Mail("four", "d.pdf")}}}}}) {
        SetEngineProgram(EngineProgram::Scheduler);
    }
    // The engine's program is set outside the fixture's members, so it is put back to RunNow for
    // the tests that follow in the same process.
    ~ScheduledBatch() override { SetEngineProgram(EngineProgram::RunNow); }

    // Builds a rule due daily at 10:00 with one source folder. folderPath must name a folder in
    // fx, where its entry id is looked up. A test can still change the result, because nothing is
    // stored until folder.add.
    ST_RULE_INFO Rule(const QString& name, const QString& folderPath, const QString& target) {
        ST_RULE_INFO rule = TestProgramFolder::ScheduledRule(name, TimeOfDay(10));
        ST_SELECTED_STORE_PATH_DEAILS source;
        source.folderPath = folderPath;
        source.storeEntryId = fx.storeEntryId(kStore);
        source.folderEntryId = fx.folderEntryId(folderPath);
        rule.sourceFolders.push_back(source);
        rule.targetPage.targetFolder = target;
        rule.actionPage.flagColour = 8;
        return rule;
    }
    // Rules must be in the program folder before this call, which loads the schedule list; one
    // added later comes in with WM_APP_RULES_CHANGED.
    void Start() {
        ASSERT_TRUE(dlg.Create());
        // With the real timer stopped, Tick is the one source of checks, so no check can fall
        // between two steps of a test.
        dlg.KillTimer(IDT_SCHEDULE_TICK);
        drainPosted();
    }
    // The clock is set first because the handler takes its time from it. A tick 7.5 s or more
    // after the last one counts as a pause, which is why the steps within a test are 5 s.
    void Tick(const platform::com::OleDateTime& at) {
        clock.set(at);
        dlg.OnTimer(IDT_SCHEDULE_TICK);
    }
    // Waits up to 60 s and is true once no worker is left. A test that holds the run event must
    // set it first, or the waiting worker uses up the whole time.
    bool Finished() { return dlg.WaitForWorkers(60000); }

    // Ten seconds before the rules' usual start, so they are loaded before they are due. The first
    // check has no pause limit, so a first Tick at 10:00 still finds them.
    TestClock clock{Monday(9, 59, 50)};
    TestProgramFolder folder;
    StoreFixture fx;
    QTemporaryDir saved;
    ScriptedNotificationArea area;
    COrbanelSchedulerDlg dlg;
};

}  // namespace

TEST_F(ScheduledBatch, ARuleDueAtATickRunsOnceThatDay) {
    folder.add(Rule(QStringLiteral("Save inbox"), kInbox, saved.path()));
    Start();
    Tick(Monday(9, 59, 55));
    EXPECT_TRUE(SnapshotDueRules(dlg.dueQueue()).empty()) << "not due before its time";
    Tick(Monday(10));
    ASSERT_TRUE(Finished());

    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        EXPECT_TRUE(QFile::exists(saved.filePath(QString::fromLatin1(name)))) << name;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Status(*fx.message(kInbox, i)), kProcessedFlagSuccess);
    CBCGPGridCtrl* grid = dlg.runStatusGrid();
    ASSERT_EQ(grid->GetRowCount(), 1);
    // The columns are the row's number, the rule's name, the folder, the progress text, the
    // percentage and the count of messages that succeeded.
    EXPECT_EQ(Cell(grid, 0, 0), "1");
    EXPECT_EQ(Cell(grid, 0, 1), "Save inbox");
    EXPECT_EQ(Cell(grid, 0, 2), kInbox);
    EXPECT_EQ(Cell(grid, 0, 3), "3 of 3 Message Process");
    EXPECT_EQ(Cell(grid, 0, 4), "100%");
    EXPECT_EQ(Cell(grid, 0, 5), "3");

    QFile::remove(saved.filePath(QStringLiteral("a.pdf")));
    Tick(Monday(10, 0, 5));
    Tick(Monday(10, 0, 10));
    EXPECT_TRUE(Finished());
    EXPECT_FALSE(QFile::exists(saved.filePath(QStringLiteral("a.pdf")))) << "not run again that day";
}

// The 10:00 tick finds two rules due and starts a single worker for both, which gives each rule a
// row in queue order. The 10:00:05 tick starts another worker, which must wait for the run event
// before it touches the queue or the grid.
TEST_F(ScheduledBatch, RulesDueAtOneTickShareABatchAndLaterOnesWaitForTheRunningOne) {
    const std::int32_t a = folder.add(Rule(QStringLiteral("Inbox rule"), kInbox, saved.path()));
    ST_RULE_INFO later =
        Rule(QStringLiteral("Other rule"), QStringLiteral("Personal Folders\\Other"), saved.path());
    const std::int32_t b = folder.add(later);
    ST_RULE_INFO third =
        Rule(QStringLiteral("Late rule"), QStringLiteral("Personal Folders\\Other"), saved.path());
    third.schedulingPage.startTime = TimeOfDay(10, 0, 5);
    // The first batch has already marked "four", the one message in Other, so this rule has to
    // accept processed messages to have any work.
    third.schedulingPage.ignoreProcessed = 0;
    folder.add(third);
    ASSERT_LT(a, b);
    Start();

    Tick(Monday(10));
    ASSERT_TRUE(Finished());
    CBCGPGridCtrl* grid = dlg.runStatusGrid();
    ASSERT_EQ(grid->GetRowCount(), 2) << "one batch for both rules";
    EXPECT_EQ(Cell(grid, 0, 1), "Inbox rule");
    EXPECT_EQ(Cell(grid, 1, 1), "Other rule");
    EXPECT_EQ(Cell(grid, 1, 0), "2");

    // Holding the run event stands for a batch still running.
    ASSERT_EQ(platform::win::WaitForSingleObject(dlg.runEvent(), 0), platform::win::WAIT_OBJECT_0);
    Tick(Monday(10, 0, 5));
    EXPECT_FALSE(dlg.WaitForWorkers(0)) << "a worker waits for its turn";
    EXPECT_EQ(grid->GetRowCount(), 2);
    // The waiting worker has not read the queue yet. It takes the ids when its turn comes, so a
    // rule that falls due in the meantime joins its batch.
    ASSERT_EQ(SnapshotDueRules(dlg.dueQueue()).size(), 1u);
    EXPECT_EQ(SnapshotDueRules(dlg.dueQueue())[0].taken, 0);
    platform::win::SetEvent(dlg.runEvent());
    ASSERT_TRUE(Finished());
    ASSERT_EQ(grid->GetRowCount(), 1) << "the next batch runs the later rule alone";
    EXPECT_EQ(Cell(grid, 0, 1), "Late rule");
    EXPECT_EQ(Cell(grid, 0, 3), "1 of 1 Message Process");
}

// Each tick leaves a worker waiting, with both ids in the queue. The worker that gets the event
// first takes both and saves a.pdf and d.pdf; the other then finds the queue empty and clears the
// grid. An empty grid therefore does not mean that no rule ran.
TEST_F(ScheduledBatch, TwoWorkersWaitingLeaveTheGridToTheOneThatFindsNothing) {
    ST_RULE_INFO early = Rule(QStringLiteral("Early"), kInbox, saved.path());
    folder.add(early);
    ST_RULE_INFO late = Rule(QStringLiteral("Late"), QStringLiteral("Personal Folders\\Other"), saved.path());
    late.schedulingPage.startTime = TimeOfDay(10, 0, 5);
    folder.add(late);
    Start();
    ASSERT_EQ(platform::win::WaitForSingleObject(dlg.runEvent(), 0), platform::win::WAIT_OBJECT_0);
    Tick(Monday(10));
    Tick(Monday(10, 0, 5));
    platform::win::SetEvent(dlg.runEvent());
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(QFile::exists(saved.filePath(QStringLiteral("a.pdf"))));
    EXPECT_TRUE(QFile::exists(saved.filePath(QStringLiteral("d.pdf"))));
    EXPECT_EQ(dlg.runStatusGrid()->GetRowCount(), 0) << "the second batch took no rule and cleared the grid";
}

// The folder holds five messages: three from the fixture, plus "marked" and "read". Passing over
// the read one leaves 4 successes, while the progress still reaches 5 of 5 because it counts the
// messages gone through, not the ones saved.
TEST_F(ScheduledBatch, UnreadSelectionAndIgnoreProcessedOffDecideWhichMessagesRun) {
    FixtureMessage marked = Mail("marked", "m.pdf");
    // This is the mark a successful run leaves on a message; with ignoreProcessed at 0 it does not
    // keep the message from running again.
    marked.namedProperties.insert(QStringLiteral("WOLPProcStatus"), kProcessedFlagSuccess);
    fx.addMessage(kInbox, marked);
    fx.addMessage(kInbox, Mail("read", "r.pdf", true));
    ST_RULE_INFO rule = Rule(QStringLiteral("Unread"), kInbox, saved.path());
    rule.schedulingPage.messageSelection = QStringLiteral("Unread Messages");
    rule.schedulingPage.ignoreProcessed = 0;
    folder.add(rule);
    Start();
    Tick(Monday(10));
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(QFile::exists(saved.filePath(QStringLiteral("m.pdf")))) << "processed again";
    EXPECT_FALSE(QFile::exists(saved.filePath(QStringLiteral("r.pdf")))) << "a read message is passed over";
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 3), "5 of 5 Message Process") << "and still counted";
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 5), "4");
}

// A rule gets one grid row per source folder, so the first folder can fail while the second is
// still worked through.
TEST_F(ScheduledBatch, AStoreThatCannotBeOpenedFailsItsRowAndTheBatchGoesOn) {
    ST_RULE_INFO gone = Rule(QStringLiteral("Gone"), kInbox, saved.path());
    // An entry id that matches no store in the fixture; the folder's own id stays as it was.
    gone.sourceFolders[0].storeEntryId = QStringLiteral("00000000DEADBEEF");
    ST_SELECTED_STORE_PATH_DEAILS other;
    other.folderPath = QStringLiteral("Personal Folders\\Other");
    other.storeEntryId = fx.storeEntryId(kStore);
    other.folderEntryId = fx.folderEntryId(other.folderPath);
    gone.sourceFolders.push_back(other);
    folder.add(gone);
    Start();
    Tick(Monday(10));
    ASSERT_TRUE(Finished());
    CBCGPGridCtrl* grid = dlg.runStatusGrid();
    ASSERT_EQ(grid->GetRowCount(), 2);
    EXPECT_EQ(Cell(grid, 0, 3), "Failed...");
    EXPECT_EQ(Cell(grid, 1, 3), "1 of 1 Message Process");
    EXPECT_TRUE(QFile::exists(saved.filePath(QStringLiteral("d.pdf"))));
}

TEST_F(ScheduledBatch, AFailedSaveIsLoggedInTheScheduledProcessLog) {
    // A plain file stands where the target path needs a folder, so "not-a-folder/target" cannot be
    // created and the save fails.
    QFile blocker(saved.filePath(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ST_RULE_INFO rule = Rule(QStringLiteral("Blocked"), QStringLiteral("Personal Folders\\Other"),
                             saved.filePath(QStringLiteral("not-a-folder/target")));
    rule.otherPage.enableLog = 1;
    folder.add(rule);
    Start();
    Tick(Monday(10));
    ASSERT_TRUE(Finished());
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 5), "0");
    QDirIterator logs(folder.path() + QStringLiteral("/Log/Scheduled Process"), {QStringLiteral("*.dat")});
    ASSERT_TRUE(logs.hasNext()) << "a log file of the day";
    QFile log(logs.next());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray bytes = log.readAll();
    // The log holds UTF-16 text: "Scheduled" is 9 units, so 18 bytes, and starts at byte 8.
    // fromRawData copies nothing, which works because the literal lives as long as the program.
    const QByteArray tag = QByteArray::fromRawData(reinterpret_cast<const char*>(u"Scheduled"), 18);
    EXPECT_EQ(bytes.mid(8, 18), tag);
    EXPECT_FALSE(QDir(folder.path() + QStringLiteral("/Log/Run Now")).exists());
}

// The grid is not cleared before the logon, so a batch that cannot log on leaves the rows of the
// batch before it.
TEST_F(ScheduledBatch, AFailedLogonLeavesTheGridAsItWas) {
    folder.add(Rule(QStringLiteral("Save inbox"), kInbox, saved.path()));
    Start();
    Tick(Monday(10));
    ASSERT_TRUE(Finished());
    ASSERT_EQ(Cell(dlg.runStatusGrid(), 0, 3), "3 of 3 Message Process");

    QFile::remove(fx.profilePath());  // no profile: the logon fails
    // This tick comes 24 hours after the last one, which is a pause, but a start time equal to the
    // tick itself is still due.
    Tick(platform::com::OleDateTime(2026, 12, 15, 10, 0, 0));
    ASSERT_TRUE(Finished());
    ASSERT_EQ(dlg.runStatusGrid()->GetRowCount(), 1);
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 3), "3 of 3 Message Process");
    EXPECT_TRUE(dlg.scheduleList().entries[0]->hasRun == 1) << "not tried again until a reset";
}

// Uses a window of its own, because it tests the destruction and dlg lives until the fixture ends.
// The run event is taken and not set again, so the destructor itself has to get the waiting worker
// to leave, and the worker must do so without saving or marking anything.
TEST_F(ScheduledBatch, TheWindowGoingEndsItsWorkersBeforeItsGridsAndQueueGo) {
    folder.add(Rule(QStringLiteral("Save inbox"), kInbox, saved.path()));
    auto window = std::make_unique<COrbanelSchedulerDlg>();
    ASSERT_TRUE(window->Create());
    window->KillTimer(IDT_SCHEDULE_TICK);
    ASSERT_EQ(platform::win::WaitForSingleObject(window->runEvent(), 0), platform::win::WAIT_OBJECT_0);
    clock.set(Monday(10));
    window->OnTimer(IDT_SCHEDULE_TICK);
    EXPECT_FALSE(window->WaitForWorkers(0));
    window.reset();  // returns once the waiting worker has ended without running
    EXPECT_FALSE(QFile::exists(saved.filePath(QStringLiteral("a.pdf"))));
    EXPECT_EQ(Status(*fx.message(kInbox, 0)), QString());
}

// The archiver's stand-in answers every zip request with a failure and notes the progress cell as
// the worker shows it while it waits for the answer, once per message.
TEST_F(ScheduledBatch, ProgressRisesPerMessageAndAFailedZipSaveCountsNothing) {
    ST_RULE_INFO rule = Rule(QStringLiteral("Zip inbox"), kInbox, saved.path());
    rule.archivePage.compress = 1;
    // The attachments are only a few bytes long, so a minimum size of 0 lets them go to the
    // archiver.
    rule.archivePage.minSizeKb = 0;
    folder.add(rule);
    Start();
    // Declared before archiver so that it outlives the window whose handler writes to it.
    QStringList seen;
    platform::win::Window archiver(QStringLiteral("#32770"), CAPTION_ZIP_COMPRESSION);
    // The worker waits inside its WM_COPYDATA request while this runs, so the cell cannot move on
    // during the read. The 0 returned is the failure.
    archiver.setHandler([&](platform::win::HWND, platform::win::UINT msg, platform::win::WPARAM,
                            platform::win::LPARAM) -> platform::win::LRESULT {
        if (msg == platform::win::WM_COPYDATA) seen << Cell(dlg.runStatusGrid(), 0, 4);
        return 0;
    });
    Tick(Monday(10));
    QDeadlineTimer deadline(60000);
    // This thread owns the archiver window, so it keeps handling events while the worker waits for
    // answers and polls with a timeout of 0. Blocking in Finished() would leave the requests
    // unanswered.
    while (!dlg.WaitForWorkers(0) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(dlg.WaitForWorkers(0));
    // The percentage is the messages finished out of three, rounded down: 1 of 3 is 33 and 2 of 3
    // is 66. Each request comes before its own message is counted, so the first shows 0%.
    EXPECT_EQ(seen, QStringList({"0%", "33%", "66%"}));
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 4), "100%");
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 3), "3 of 3 Message Process");
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 5), "0");
    EXPECT_EQ(Status(*fx.message(kInbox, 0)), QString()) << "a message whose save failed is not marked";
}

// The due queue keeps its ids apart from the schedule list, so rebuilding the list does not drop
// the rule the worker is waiting to run. The added rule also starts at 10:00, but no tick follows
// the notice, so it is not queued.
TEST_F(ScheduledBatch, ARulesChangedNoticeDuringABatchReloadsAtOnceAndTheBatchKeepsItsRules) {
    folder.add(Rule(QStringLiteral("Save inbox"), kInbox, saved.path()));
    Start();
    ASSERT_EQ(platform::win::WaitForSingleObject(dlg.runEvent(), 0), platform::win::WAIT_OBJECT_0);
    Tick(Monday(10));
    folder.add(
        Rule(QStringLiteral("Added meanwhile"), QStringLiteral("Personal Folders\\Other"), saved.path()));
    // SendMessageW returns after the handler has finished, so the list and its grid can be checked
    // at once.
    platform::win::SendMessageW(dlg.GetSafeHwnd(), WM_APP_RULES_CHANGED, 0, 0);
    EXPECT_EQ(dlg.scheduledRulesGrid()->GetRowCount(), 2) << "rebuilt while the batch waits";
    EXPECT_EQ(dlg.scheduleList().entries[0]->hasRun, 0) << "a reload forgets what ran";
    platform::win::SetEvent(dlg.runEvent());
    ASSERT_TRUE(Finished());
    ASSERT_EQ(dlg.runStatusGrid()->GetRowCount(), 1) << "the batch ran the rules it had taken";
    EXPECT_EQ(Cell(dlg.runStatusGrid(), 0, 1), "Save inbox");
    EXPECT_TRUE(QFile::exists(saved.filePath(QStringLiteral("a.pdf"))));
}
