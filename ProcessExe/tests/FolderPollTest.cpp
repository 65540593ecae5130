// The folder sinks' polls, driven by their timer message: which items count as new, in which
// order they are processed, what a failing item table does, and sinks that go during a poll.
#include "ProcessExe/tests/WatcherFixture.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ZipRequest.h"
#include "common/engine/OutlookMailProcessor.h"
#include "platform/ado/Ado.h"
#include "platform/com/Com.h"
#include "platform/win/Window.h"

using namespace watchertest;
namespace com = platform::com;
namespace win = platform::win;

namespace {

const QString kRule = QStringLiteral("Watch");

// Old and New build the same kind of message; what makes one old is being in the folder before the
// sink is hooked. The attachment is named after the subject, so a saved file tells which message
// it came from.
FixtureMessage Old(const QString& subject) { return Mail(subject, {File(subject + QStringLiteral(".pdf"))}); }
FixtureMessage New(const QString& subject) { return Old(subject); }

// Turns subjects into the file names expected on disk, sorted, so that a case may list its
// subjects in any order.
QStringList Pdfs(const QStringList& subjects) {
    QStringList names;
    for (const QString& s : subjects) names.append(s + QStringLiteral(".pdf"));
    names.sort();
    return names;
}

// Sent, not posted: the reload has finished when this returns, and the tests can look at the sinks
// straight away.
void RulesChanged(const CProcessExeDlg& dlg) {
    win::SendMessageW(dlg.GetSafeHwnd(), WM_APP_RULES_CHANGED, 0, 0);
}

// Every test starts with two messages in the Inbox. That gives a count of 2 to move up or down
// from, and items that can be removed without touching a new one.
class FolderPoll : public WatcherTest {
public:
    FolderPoll() : WatcherTest({Old(QStringLiteral("old1")), Old(QStringLiteral("old2"))}) {}
};

// ---- which items a poll processes

struct Step {
    enum Kind { Deliver, Remove, Poll } kind;
    QString subject{};
    // Cumulative, not per poll: an item processed by an earlier poll is listed again in the later
    // ones.
    QStringList processedSoFar{};  // after a poll: every subject whose attachment was saved
};

struct PollCase {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class PollTable : public FolderPoll, public ::testing::WithParamInterface<PollCase> {};

Step D(const char* subject) { return {Step::Deliver, QString::fromLatin1(subject)}; }
Step R(const char* subject) { return {Step::Remove, QString::fromLatin1(subject)}; }
Step P(QStringList processed) { return {Step::Poll, {}, std::move(processed)}; }
const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");

// Plays the steps against one hooked sink and compares the saved files after each poll. An arrival
// is looked for only when the item count differs from the one seen last, so some cases expect a
// poll to miss an item and a later one to catch it up.
TEST_P(PollTable, NewItemsAreProcessedOnceAtTheNextChangeOfTheCount) {
    ST_RULE_INFO rule = Rule(kRule, {kInbox});
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg&) {
        const std::shared_ptr<CItemsEventSink> sink = SinkOf(app, kInbox);
        ASSERT_TRUE(sink);
        int polls = 0;
        for (const Step& step : GetParam().steps) {
            switch (step.kind) {
                case Step::Deliver:
                    Deliver(kInbox, New(step.subject));
                    break;
                case Step::Remove:
                    Remove(kInbox, step.subject);
                    break;
                case Step::Poll:
                    Poll(*sink);
                    ++polls;
                    EXPECT_EQ(SavedBy(kRule), Pdfs(step.processedSoFar)) << "after poll " << polls;
                    for (const QString& subject : step.processedSoFar)
                        EXPECT_TRUE(Processed(kInbox, subject)) << subject.toStdString();
                    // No step of these cases is a reason for the sink to give up polling, whether
                    // the count grew, fell or stood still.
                    EXPECT_EQ(sink->timerStopped, 0);
                    break;
            }
        }
    });
}

// The count starts at 2. In DeletionAndArrivalWaitForTheNextGrowth, removing old1 and adding a
// leaves it at 2, so the poll saves nothing; adding b makes it 3, and the poll then finds both a
// and b. In ArrivalInAnIntervalWhoseCountFell, two removals and one arrival make it 1, and the
// fall must not hide a. In AKnownItemIsNotProcessedAgain the count goes 3, 2, 3, and a is not
// taken for new on either of the later changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, PollTable,
    ::testing::Values(
        PollCase{"ItemsThereAtHookingNeverCount", {P({}), D("a"), P({a}), P({a})}},
        PollCase{"ThreeArrivalsInOnePoll", {D("a"), D("b"), D("c"), P({a, b, QStringLiteral("c")})}},
        PollCase{"DeletionAndArrivalWaitForTheNextGrowth", {R("old1"), D("a"), P({}), D("b"), P({a, b})}},
        // An arrival hidden by a deletion is found when the count next falls, too.
        PollCase{"DeletionAndArrivalThenAFall", {R("old1"), D("a"), P({}), R("old2"), P({a})}},
        PollCase{"ArrivalInAnIntervalWhoseCountFell", {R("old1"), R("old2"), D("a"), P({a})}},
        PollCase{"FallThenArrival", {R("old1"), P({}), D("a"), P({a})}},
        PollCase{"AKnownItemIsNotProcessedAgain", {D("a"), P({a}), R("old1"), P({a}), D("b"), P({a, b})}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks the order through the known ids: the two from the hooking come first and each new one is
// appended as it is processed, so the five ids can match the folder's own list only if x, y and z
// were taken in that order.
TEST_F(FolderPoll, ArrivalsOfOnePollAreProcessedInItemTableOrder) {
    ST_RULE_INFO rule = Rule(kRule, {kInbox});
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg&) {
        const std::shared_ptr<CItemsEventSink> sink = SinkOf(app, kInbox);
        ASSERT_TRUE(sink);
        const QStringList before = sink->KnownIds();
        // Without this starting point, a match after the poll would say nothing about where the
        // new ids were added.
        ASSERT_EQ(before, fx->messageEntryIds(kInbox));
        for (const char* s : {"x", "y", "z"}) Deliver(kInbox, New(QString::fromLatin1(s)));
        Poll(*sink);
        // Each new item is recorded just before it is processed.
        EXPECT_EQ(sink->KnownIds(), fx->messageEntryIds(kInbox));
        EXPECT_EQ(SavedBy(kRule), Pdfs({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    });
}

// ---- a failing item table

// Passes every call on to the session's objects, and makes the folders' item tables fail as told.
struct TableFaults {
    // QueryRaises makes each call on the table throw; UnreadableRow lets the call succeed but
    // slips a row with a null id into its result.
    enum Mode { Works, QueryRaises, UnreadableRow } mode = Works;
};

// Wraps one automation object and knows how deep it lies below the session. When a call returns
// the object one level down, that object is wrapped too, so a relay put in place of the session
// reaches the item tables by itself. All relays share one TableFaults, so a mode set later also
// governs tables and folders handed out earlier.
class Relay : public com::Dispatch {
public:
    enum Level { Session, Folder, Items, Table };
    Relay(com::DispatchRef target, Level level, std::shared_ptr<TableFaults> faults)
        : m_target(std::move(target)), m_level(level), m_faults(std::move(faults)) {}

    com::Variant invoke(com::DISPID id, com::InvokeKind kind,
                        const std::vector<com::Variant>& args) override {
        // Thrown before the call is passed on, so the real table is never asked.
        if (m_level == Table && m_faults->mode == TableFaults::QueryRaises)
            throw com::ComError(com::E_FAIL, QStringLiteral("The table is not available"));
        com::Variant result = m_target.get()->invoke(id, kind, args);
        if (m_level == Table && m_faults->mode == TableFaults::UnreadableRow) {
            // The rows are read out of the real result and put into a new recordset, since the bad
            // row is to exist only in what the sink reads.
            auto recordset = platform::ado::Recordset::fromDispatch(
                result.toDispatch().queryInterface(QStringLiteral("_Recordset")));
            std::vector<std::vector<com::Variant>> rows;
            // IsEOF covers an empty result, where there is no row to read; after that, MoveNext
            // reports the end with S_FALSE.
            for (bool more = !recordset->IsEOF(); more;
                 more = recordset->MoveNext() != platform::ado::S_FALSE) {
                rows.push_back({recordset->GetCollect(com::Variant::fromI4(0))});
                // The null goes in after the first good row, so two ids come out as first, null,
                // second. The reader thus fails midway, when it already holds part of a list. An
                // empty table gets no bad row.
                if (rows.size() == 1) rows.push_back({com::Variant::null()});
            }
            return com::Variant::fromDispatch(com::DispatchRef(
                platform::ado::Recordset::fromRows({QStringLiteral("\"DAV:id\"")}, std::move(rows))));
        }
        // On each level one member id leads to the next level; every other call keeps the level.
        const Level next = m_level == Session && id == 10  ? Folder
                           : m_level == Folder && id == 17 ? Items
                           : m_level == Items && id == 13  ? Table
                                                           : m_level;
        // A result on the same level is handed back unwrapped, so whatever is reached through it
        // is not touched by the faults.
        if (next == m_level) return result;
        return com::Variant::fromDispatch(
            com::DispatchRef(std::make_shared<Relay>(result.toDispatch(), next, m_faults)));
    }

private:
    com::DispatchRef m_target;
    Level m_level;
    std::shared_ptr<TableFaults> m_faults;
};

class FailingTable : public FolderPoll, public ::testing::WithParamInterface<TableFaults::Mode> {
public:
    // Hooks the Inbox through the relay, the table failing as `mode` says while it is hooked.
    std::shared_ptr<CItemsEventSink> HookInbox(CProcessExeApp& app, CProcessExeDlg& dlg,
                                               TableFaults::Mode mode) {
        // The relay must be in place before the reload below, because the sink gets its folder
        // from the session while it is being hooked. The rule is added only afterwards for the
        // same reason: at the start of the watcher there was nothing to hook.
        app.connection->session =
            com::DispatchRef(std::make_shared<Relay>(app.connection->session, Relay::Session, faults));
        faults->mode = mode;
        Add(rule);
        RulesChanged(dlg);
        // Only the hooking itself sees the fault; a test that wants the polls to fail as well sets
        // the mode again.
        faults->mode = TableFaults::Works;
        return SinkOf(app, kInbox);
    }

    std::shared_ptr<TableFaults> faults = std::make_shared<TableFaults>();
    ST_RULE_INFO rule = Rule(kRule, {kInbox});
};

// Without a first list of items a sink cannot tell old from new. The message delivered during the
// failure becomes part of the first snapshot that succeeds and is never processed; only the one
// delivered after that snapshot is.
TEST_P(FailingTable, ASinkWhoseFirstSnapshotFailedProcessesNothingUntilOneSucceeds) {
    const TableFaults::Mode mode = GetParam();
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        const std::shared_ptr<CItemsEventSink> sink = HookInbox(app, dlg, mode);
        ASSERT_TRUE(sink);
        EXPECT_FALSE(sink->HasSnapshot());
        // A table that fails during the hooking is not reported to the user, and the sink is kept
        // so that it can try again.
        EXPECT_TRUE(boxes.calls().empty());

        faults->mode = mode;
        Deliver(kInbox, New(QStringLiteral("while failing")));
        Poll(*sink);
        EXPECT_FALSE(sink->HasSnapshot());

        faults->mode = TableFaults::Works;
        Poll(*sink);
        EXPECT_TRUE(sink->HasSnapshot());
        Deliver(kInbox, New(QStringLiteral("after")));
        Poll(*sink);
        EXPECT_EQ(SavedBy(kRule), Pdfs({QStringLiteral("after")}));
    });
}

// The count goes 2, 1, 2, and the listing at 1 fails. Had the failed listing emptied or shortened
// the known ids, old2 would look like a new arrival at the next good poll and its attachment would
// be saved.
TEST_P(FailingTable, AFailedListingOnAFallKeepsTheKnownItems) {
    const TableFaults::Mode mode = GetParam();
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        const std::shared_ptr<CItemsEventSink> sink = HookInbox(app, dlg, TableFaults::Works);
        ASSERT_TRUE(sink);
        const QStringList known = sink->KnownIds();
        ASSERT_EQ(known.size(), 2);

        Remove(kInbox, QStringLiteral("old1"));
        faults->mode = mode;
        Poll(*sink);
        // Still both ids, also that of the removed old1: a partly read list must not replace the
        // old one.
        EXPECT_EQ(sink->KnownIds(), known);

        faults->mode = TableFaults::Works;
        Deliver(kInbox, New(QStringLiteral("a")));
        Poll(*sink);
        // old2 was there all along: only the arrival is new.
        EXPECT_EQ(SavedBy(kRule), Pdfs({QStringLiteral("a")}));
    });
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingTable,
                         ::testing::Values(TableFaults::QueryRaises, TableFaults::UnreadableRow),
                         [](const auto& info) {
                             return std::string(info.param == TableFaults::QueryRaises ? "QueryRaises"
                                                                                       : "UnreadableRow");
                         });

// ---- sinks that go, or are rebound, from a loop inside their own poll

// Stands in for the zip archiver: counts the add requests and runs the test's action inside
// the first one, as a message that arrives while the watcher waits for the reply.
class NestedArchiver {
public:
    // The window bears the caption by which the zip archiver is looked up, so the watcher's
    // requests arrive here. Its handler runs inside the watcher's send, and so inside the poll
    // that is waiting for the reply.
    explicit NestedArchiver(std::function<void()> action)
        : m_window(QStringLiteral("#32770"), CAPTION_ZIP_COMPRESSION), m_action(std::move(action)) {
        m_window.setHandler([this](win::HWND, win::UINT message, win::WPARAM, win::LPARAM) -> win::LRESULT {
            if (message != win::WM_COPYDATA) return 0;
            // Counted before the action runs, so a request made from within the action could not
            // start it a second time.
            if (++requests == 1) m_action();
            return ZIP_REPLY_ADDED_AS_GIVEN;
        });
    }
    int requests = 0;

private:
    win::Window m_window;
    std::function<void()> m_action;
};

// Marks a processing context, in a field the watcher leaves 0.
constexpr std::int32_t kOldContext = 4242;

// What happens to the sink while its own poll is still on the stack: its folder drops out, the
// whole watcher closes, or it is only bound to new rules.
enum class Nested { ReloadDroppingTheFolder, Close, ReloadKeepingTheFolder };

void PrintTo(Nested n, std::ostream* os) { *os << int(n); }

class SinkInItsOwnPoll : public FolderPoll, public ::testing::WithParamInterface<Nested> {};

// Two messages wait in the folder, and the action strikes while the first is being archived. In
// each case the running poll must finish on the object and context it started with. A dropped sink
// may then go, without touching the second message; a kept one goes on to the second and takes its
// new context afterwards.
TEST_P(SinkInItsOwnPoll, IsDestroyedOrReboundOnlyOnceThePollHasReturned) {
    ST_RULE_INFO rule = Rule(kRule, {kInbox});
    // Compression makes each attachment lead to a request to the archiver, which is the only way
    // into the nested action; the minimum size of 0 lets the tiny test attachments through.
    rule.archivePage.compress = 1;
    rule.archivePage.minSizeKb = 0;
    Add(rule);
    RunWatcher([&](CProcessExeApp& app, CProcessExeDlg& dlg) {
        // Weak, so that the test itself does not keep the sink alive; expired() later shows
        // whether the application let it go.
        std::weak_ptr<CItemsEventSink> sink = SinkOf(app, kInbox);
        ASSERT_FALSE(sink.expired());
        sink.lock()->ProcessingContext()->runContext->notifyWindow = kOldContext;
        bool polling = false;
        NestedArchiver archiver([&] {
            // Holds the sink for the length of the action only, to look at it after the reload or
            // close. It is released before the poll goes on.
            auto held = sink.lock();
            ASSERT_TRUE(held);
            // Noted here and checked after the poll: it stays false if the action never ran or did
            // not run inside the poll.
            polling = held->IsPolling();
            switch (GetParam()) {
                case Nested::ReloadDroppingTheFolder:
                    SetProcessing(rule, false);
                    RulesChanged(dlg);
                    break;
                case Nested::Close:
                    // Sent, so the cleanup that deletes the connection and its sinks runs to its
                    // end while the poll is still waiting further down the stack.
                    win::SendMessageW(dlg.GetSafeHwnd(), win::WM_CLOSE, 0, 0);
                    break;
                case Nested::ReloadKeepingTheFolder:
                    RulesChanged(dlg);
                    // The poll still works with the context it began with.
                    EXPECT_EQ(held->ProcessingContext()->runContext->notifyWindow, kOldContext);
                    break;
            }
        });
        Deliver(kInbox, New(QStringLiteral("first")));
        Deliver(kInbox, New(QStringLiteral("second")));
        // The temporary shared pointer lives until the end of this statement. It keeps the sink
        // for the call and is gone before expired() is asked below.
        Poll(*sink.lock());
        EXPECT_TRUE(polling);

        if (GetParam() == Nested::ReloadKeepingTheFolder) {
            ASSERT_FALSE(sink.expired());
            EXPECT_EQ(archiver.requests, 2);
            EXPECT_FALSE(sink.lock()->IsPolling());
            // The marker 4242 is gone, so the sink now has the context built by the nested reload,
            // put in place only after the poll.
            EXPECT_EQ(sink.lock()->ProcessingContext()->runContext->notifyWindow, 0);
            EXPECT_EQ(sink.lock()->BoundRules(), app.rules);
            EXPECT_EQ(sink.lock()->timerStopped, 0);
        } else {
            // Gone once its poll was over, and it stopped before the second item.
            EXPECT_TRUE(sink.expired());
            // The request for the first message was already under way; a second one would mean
            // that the poll went on after its sink had been dropped.
            EXPECT_EQ(archiver.requests, 1);
            EXPECT_TRUE(Sinks(app).empty());
        }
        if (GetParam() == Nested::Close) {
            EXPECT_TRUE(dlg.ended());
            EXPECT_EQ(app.connection, nullptr);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Cases, SinkInItsOwnPoll,
                         ::testing::Values(Nested::ReloadDroppingTheFolder, Nested::Close,
                                           Nested::ReloadKeepingTheFolder),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Nested::ReloadDroppingTheFolder:
                                     return std::string("ReloadDroppingTheFolder");
                                 case Nested::Close:
                                     return std::string("Close");
                                 case Nested::ReloadKeepingTheFolder:
                                     // Shares the return below the switch, so that the function
                                     // has a value on every path.
                                     break;
                             }
                             return std::string("ReloadKeepingTheFolder");
                         });

}  // namespace
