// The schedule list, the due test with its resets, the due queue and the "Scheduling" text.
#include <gtest/gtest.h>

#include "OrbanelScheduler/OrbanelSchedulerDlg.h"
#include "OrbanelScheduler/ScheduleList.h"
#include "OrbanelScheduler/ScheduledRuleData.h"
#include "SchedulerTestSupport.h"

using platform::com::OleDateTime;

namespace {

// Checks which schedule entries are found due, how the due queue hands rule ids to workers, how a
// schedule is put into words, and how entries are loaded and reloaded from a rule database. The
// due cases go through RunTicks, which feeds a one-entry list a series of clock times and records
// how many ids come out at each. An entry carries state from one check to the next, so the order
// of the ticks matters. The load tests set up TestProgramFolder before they open a database or
// load a list.
OleDateTime Day(int day, int hour, int minute = 0, int second = 0) {
    return OleDateTime(2026, 12, day, hour, minute, second);
}

// OleDateTime counts days as a double, so the seconds are divided by the 86400 in a day. This
// gives the fractions that Day cannot, such as 7.4 s after a tick.
OleDateTime Plus(const OleDateTime& t, double seconds) { return OleDateTime(t.value() + seconds / 86400.0); }

// One row of the due table. ticks and due must have the same length, since RunTicks gives one
// count per tick and the whole vectors are compared.
struct DueCase {
    const char* name;
    OleDateTime startTime;
    int weekDays;
    OleDateTime endDate;  // invalid: no end date
    OleDateTime loaded;
    std::vector<OleDateTime> ticks;
    std::vector<int> due;
};

// Runs the ticks as the window's timer does: a due rule is marked ran.
std::vector<int> RunTicks(const DueCase& c) {
    CScheduleList list;
    auto entry = std::make_unique<ST_SCHEDULING_PAGE>();
    entry->ruleId = 7;
    entry->isScheduled = 1;
    entry->startTime = c.startTime;
    // 1 December lies before every tick in the table, so the start date decides none of the cases.
    entry->startDate = Day(1, 0);
    entry->weekDays = c.weekDays;
    entry->noEndDate = c.endDate.isValid() ? 0 : 1;
    if (c.endDate.isValid()) entry->endDate = c.endDate;
    // The first check measures from this load time. Loaded at 10:30, a 10:00 start has passed and
    // waits for the next day; loaded at exactly 10:00, it is still due.
    entry->referenceTime = c.loaded;
    list.entries.push_back(std::move(entry));
    std::vector<int> due;
    for (const OleDateTime& tick : c.ticks) {
        std::vector<std::int32_t> ids;
        const int result = CheckDueSchedules(list, tick, ids);
        // The result says only whether ids were added: 1 for at least one, 0 for none.
        EXPECT_EQ(result, ids.empty() ? 0 : 1);
        for (std::int32_t id : ids) {
            EXPECT_EQ(id, 7);
            // An entry with hasRun set is not due, so the later ticks of that day find nothing.
            list.entries[0]->hasRun = 1;
        }
        due.push_back(int(ids.size()));
    }
    return due;
}

}  // namespace

// A start time is due at the check that first reaches it, unless a pause came before. With a start
// at 10:00:07, ticks at 10:00:05 and 10:00:12.4 find it; a second tick at 10:00:12.5 makes the gap
// 7.5 s, a pause, and the start stays missed at the regular 10:00:17 tick too. A tick exactly on
// the start time is due even after a long gap: the Sunday-only rule has ticks a full day apart and
// is due at the second.
TEST(DueTest, TicksFindARuleDueOnceADayAndNeverCatchUp) {
    const OleDateTime none = OleDateTime::invalid();
    // weekDays runs from Monday in bit 0 to Sunday in bit 6, so 0x7F is every day and 0 is none.
    // 14 December 2026 is a Monday. The end date still counts as a day to run: with the 14th as
    // end date, the 14th is due and the 15th is not. Across midnight, 23:59:58 to 00:00:03 is 5 s
    // and finds a 00:00:02 start, while 23:59:50 to 00:00:03 is 13 s, a pause.
    const DueCase cases[] = {
        {"start 10:00, started at 09:00",
         TimeOfDay(10),
         0x7F,
         none,
         Day(14, 9),
         {Day(14, 9, 59, 55), Day(14, 10), Day(14, 10, 0, 5), Day(14, 10, 0, 10)},
         {0, 1, 0, 0}},
        {"start 10:00, started at 10:30: due the next day",
         TimeOfDay(10),
         0x7F,
         none,
         Day(14, 10, 30),
         {Day(14, 10, 30), Day(14, 10, 30, 5), Day(15, 9, 59, 55), Day(15, 10)},
         {0, 0, 0, 1}},
        {"start equal to the load time", TimeOfDay(10), 0x7F, none, Day(14, 10), {Day(14, 10)}, {1}},
        {"a gap of 7.4 s is no pause",
         TimeOfDay(10, 0, 7),
         0x7F,
         none,
         Day(14, 9),
         {Day(14, 10, 0, 5), Plus(Day(14, 10, 0, 5), 7.4)},
         {0, 1}},
        {"a gap of 7.5 s is a pause",
         TimeOfDay(10, 0, 7),
         0x7F,
         none,
         Day(14, 9),
         {Day(14, 10, 0, 5), Plus(Day(14, 10, 0, 5), 7.5), Day(14, 10, 0, 17)},
         {0, 0, 0}},
        {"10:00:07 missed after an 8-second gap",
         TimeOfDay(10, 0, 7),
         0x7F,
         none,
         Day(14, 9),
         {Day(14, 10, 0, 5), Day(14, 10, 0, 13), Day(14, 10, 0, 18)},
         {0, 0, 0}},
        {"end date today, then tomorrow",
         TimeOfDay(10),
         0x7F,
         Day(14, 0),
         Day(14, 9),
         {Day(14, 10), Day(15, 10), Day(15, 10, 0, 5)},
         {1, 0, 0}},
        {"week days 0", TimeOfDay(10), 0, none, Day(14, 9), {Day(14, 10), Day(15, 10)}, {0, 0}},
        {"Sunday only is bit 6", TimeOfDay(10), 0x40, none, Day(12, 9), {Day(19, 10), Day(20, 10)}, {0, 1}},
        {"Monday only is bit 0", TimeOfDay(10), 0x01, none, Day(12, 9), {Day(13, 10), Day(14, 10)}, {0, 1}},
        {"00:00:00 due at the first regular check after midnight",
         TimeOfDay(0),
         0x7F,
         none,
         Day(14, 20),
         {Day(14, 23, 59, 58), Day(15, 0, 0, 3), Day(15, 0, 0, 8)},
         {0, 1, 0}},
        {"00:00:02 due at the first regular check after midnight",
         TimeOfDay(0, 0, 2),
         0x7F,
         none,
         Day(14, 20),
         {Day(14, 23, 59, 58), Day(15, 0, 0, 3)},
         {0, 1}},
        {"midnight after a pause stays missed",
         TimeOfDay(0),
         0x7F,
         none,
         Day(14, 20),
         {Day(14, 23, 59, 50), Day(15, 0, 0, 3), Day(15, 0, 0, 8)},
         {0, 0, 0}},
    };
    for (const DueCase& c : cases) EXPECT_EQ(RunTicks(c), c.due) << c.name;
}

TEST(DueTest, TheFirstCheckKeepsTheLoadTimeAndAnUnscheduledEntryIsNeverDue) {
    ST_SCHEDULING_PAGE entry;
    entry.isScheduled = 1;
    entry.startTime = TimeOfDay(10);
    entry.startDate = Day(1, 0);
    entry.weekDays = 0x7F;
    entry.referenceTime = Day(14, 10, 0, 1);
    EXPECT_EQ(IsScheduleDue(entry, Day(14, 10, 0, 5)), 0) << "loaded after the start time";
    // The first check has no pause limit: 11 hours lie between this load time and the check at
    // 10:00:05.
    entry.referenceTime = Day(13, 23);
    EXPECT_EQ(IsScheduleDue(entry, Day(14, 10, 0, 5)), 1) << "loaded on an earlier day";
    EXPECT_EQ(IsScheduleDue(entry, Day(14, 9, 59, 59)), 0);
    entry.startDate = Day(15, 0);
    EXPECT_EQ(IsScheduleDue(entry, Day(14, 10, 0, 5)), 0) << "before the start date";
    // The start date is put back first, so that hasRun alone accounts for the 0 that follows.
    entry.startDate = Day(1, 0);
    entry.hasRun = 1;
    EXPECT_EQ(IsScheduleDue(entry, Day(14, 10, 0, 5)), 0);
    ST_SCHEDULING_PAGE deleted;  // what a notice leaves for a deleted rule
    deleted.weekDays = 0x7F;
    EXPECT_EQ(IsScheduleDue(deleted, Day(14, 10)), 0);
}

// QueueDueRule drops id 0 and an id that is already queued, so 0, 3, 5, 3 leaves two records, in
// the order they first came. Taking hands out the ids and marks their records as taken, but the
// records stay in the queue until the next take or a purge.
TEST(DueQueue, EachIdIsQueuedOnceAndTakenByOneWorker) {
    CDueRuleQueue queue;
    QueueDueRule(0, queue);
    QueueDueRule(3, queue);
    QueueDueRule(5, queue);
    QueueDueRule(3, queue);
    ASSERT_EQ(SnapshotDueRules(queue).size(), 2u);

    std::vector<std::int32_t> taken;
    EXPECT_TRUE(TakeDueRuleIds(queue, taken));
    EXPECT_EQ(taken, (std::vector<std::int32_t>{3, 5}));
    // The taken record of 5 still counts as queued, so this adds nothing and the size stays 2.
    QueueDueRule(5, queue);  // taken, not yet purged
    EXPECT_EQ(SnapshotDueRules(queue).size(), 2u);
    std::vector<std::int32_t> none;
    EXPECT_FALSE(TakeDueRuleIds(queue, none)) << "a second worker finds nothing";
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(SnapshotDueRules(queue).empty()) << "taking purges the taken records";

    QueueDueRule(5, queue);
    QueueDueRule(9, queue);
    std::vector<std::int32_t> again;
    TakeDueRuleIds(queue, again);
    // 11 arrives after the take, so the purge removes 5 and 9 and keeps 11, which no worker has
    // taken.
    QueueDueRule(11, queue);
    PurgeTakenDueRules(queue);
    const auto left = SnapshotDueRules(queue);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].ruleId, 11);
    EXPECT_EQ(left[0].taken, 0);
    FreeDueRuleQueue(queue);
    EXPECT_TRUE(SnapshotDueRules(queue).empty());
}

// The text around the pieces is fixed, so an empty piece leaves its blanks behind, as in "at  on"
// for a midnight start, which is written as no time at all. Dates are day, month and two-digit
// year: 5 January 2027 becomes 05/01/27.
TEST(ScheduleDescription, PiecesFollowTheScheduleFields) {
    ST_SCHEDULING_PAGE s;
    s.isScheduled = 1;
    s.startTime = TimeOfDay(9, 30);
    s.weekDays = 0x01 | 0x04;
    s.startDate = OleDateTime(2026, 12, 17);
    s.noEndDate = 1;
    EXPECT_EQ(
        FormatScheduleDescription(s),
        "Rule scheduled at 09:30:00 on  Mon , Wed  Start date is : 17/12/26  End date is : No End Date ");

    s.startTime = TimeOfDay(0);
    s.weekDays = 0x7F;
    EXPECT_EQ(FormatScheduleDescription(s),
              "Rule scheduled at  on  Mon , Tue , Wed , Thur , Fri , Sat , Sun  Start date is : 17/12/26  "
              "End date is : No End Date ");
    s.weekDays = 0;
    s.noEndDate = 0;
    s.endDate = OleDateTime(2027, 1, 5);
    EXPECT_EQ(FormatScheduleDescription(s),
              "Rule scheduled at  on   Start date is : 17/12/26  End date is : 05/01/27 ");
    // A stored end date of 0.0 reads as no end date even though noEndDate is 0.
    s.endDate = OleDateTime(0.0);
    EXPECT_TRUE(FormatScheduleDescription(s).endsWith(" End date is : No End Date "));
    s.isScheduled = 0;
    EXPECT_EQ(FormatScheduleDescription(s), "");
}

// UpdateRuleSchedule removes the rule's entry and appends a fresh one, so positions change: [id1,
// id3] becomes [id3, id1], then [id1, 0] once id3 is deleted. The reference e must not be used
// after the first reload, because its entry has been replaced.
TEST(ScheduleLoad, ReadsScheduledRowsInRuleOrderAndReloadsOneRule) {
    TestClock clock(Monday(9));
    TestProgramFolder folder;
    ASSERT_FALSE(folder.database().isEmpty());
    ST_RULE_INFO first = TestProgramFolder::ScheduledRule(QStringLiteral("First"), TimeOfDay(10, 15, 30));
    // The values from here on differ from those ScheduledRule sets, so a field that was not read
    // back would show. 0x15 is bits 0, 2 and 4: Monday, Wednesday and Friday.
    first.schedulingPage.ignoreProcessed = 0;
    first.schedulingPage.skipRollback = 1;
    first.schedulingPage.messageSelection = QStringLiteral("Unread Messages");
    first.schedulingPage.noEndDate = 0;
    first.schedulingPage.endDate = OleDateTime(2027, 2, 3);
    first.schedulingPage.weekDays = 0x15;
    const std::int32_t id1 = folder.add(first);
    ST_RULE_INFO off = TestProgramFolder::ScheduledRule(QStringLiteral("Not scheduled"), TimeOfDay(8));
    off.schedulingPage.isScheduled = 0;
    folder.add(off);
    const std::int32_t id3 =
        folder.add(TestProgramFolder::ScheduledRule(QStringLiteral("Third"), TimeOfDay(11)));
    ASSERT_GT(id3, id1);

    CScheduleList list;
    list.Load();
    ASSERT_EQ(list.entries.size(), 2u);
    const ST_SCHEDULING_PAGE& e = *list.entries[0];
    EXPECT_EQ(e.ruleId, id1);
    EXPECT_EQ(e.ruleName, "First");
    EXPECT_EQ(e.isScheduled, 1);
    EXPECT_EQ(e.ignoreProcessed, 0);
    EXPECT_EQ(e.skipRollback, 1);
    EXPECT_EQ(e.messageSelection, "Unread Messages");
    EXPECT_EQ(e.noEndDate, 0);
    EXPECT_EQ(e.endDate.toDateTime().date(), QDate(2027, 2, 3));
    EXPECT_EQ(e.weekDays, 0x15);
    EXPECT_EQ(e.startTime.toDateTime().time(), QTime(10, 15, 30));
    EXPECT_EQ(e.referenceTime, Monday(9)) << "the load's time from the scheduler's clock";
    EXPECT_EQ(list.entries[1]->ruleId, id3);

    // The reload takes a new load time, so a start between 09:00 and 09:30 would now count as
    // missed for the day.
    clock.set(Monday(9, 30));
    UpdateRuleSchedule(id1, list);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0]->ruleId, id3);
    EXPECT_EQ(list.entries[1]->ruleId, id1) << "the reloaded entry goes to the end";
    EXPECT_EQ(list.entries[1]->ruleName, "");
    EXPECT_EQ(list.entries[1]->referenceTime, Monday(9, 30));

    {
        // db goes out of scope before UpdateRuleSchedule looks the rule up again.
        CRuleDatabase db(folder.path());
        ASSERT_EQ(db.DeleteRule(QString::number(id3)), 1);
    }
    UpdateRuleSchedule(id3, list);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[1]->ruleId, 0) << "a deleted rule leaves an entry that is never due";
    EXPECT_EQ(list.entries[1]->isScheduled, 0);
}

// With no database to open, loading returns 0 and adds no entry. A reload still drops the rule's
// old entry but, unlike the reload of a deleted rule, leaves no blank one in its place.
TEST(ScheduleLoad, AMissingDatabaseLoadsNothing) {
    TestProgramFolder folder;
    QFile::remove(folder.database());
    QDir().mkpath(folder.database());  // a folder in its place cannot be opened
    CScheduleList list;
    CRuleDatabase db;
    EXPECT_EQ(LoadAllSchedules(db, list.entries), 0);
    EXPECT_TRUE(list.entries.empty());
    list.entries.push_back(std::make_unique<ST_SCHEDULING_PAGE>());
    list.entries.back()->ruleId = 4;
    UpdateRuleSchedule(4, list);
    EXPECT_TRUE(list.entries.empty()) << "the rule's entries go, none comes back";
}
