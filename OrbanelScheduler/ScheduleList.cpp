/*
 * Reads schedule rows into entries and judges at each check which of them are due. A loaded entry
 * carries a reference time, which CheckDueSchedules moves on a new day or after a gap;
 * IsScheduleDue then passes over a start time earlier than it on the same day. No function here
 * marks an entry as run: the caller has to set hasRun, or the entry is reported again at the next
 * check.
 */
#include "OrbanelScheduler/ScheduleList.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "OrbanelScheduler/SchedulerClock.h"
#include "platform/com/ComError.h"

using platform::com::ComError;
using platform::com::OleDateTime;

namespace {

// A date-time field by field, as the calendar gives it; every field of an invalid one is -1.
struct Fields {
    // Because -1 sorts below real values, an invalid end date compares as long past and an invalid
    // start date as already reached.
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;

    explicit Fields(const OleDateTime& t) {
        const QDateTime dt = t.toDateTime();
        if (!t.isValid() || !dt.isValid()) return;
        year = dt.date().year();
        month = dt.date().month();
        day = dt.date().day();
        hour = dt.time().hour();
        minute = dt.time().minute();
        second = dt.time().second();
    }
    // The tuples refer to the members, so they must be compared while the Fields is alive; a
    // temporary lasts to the end of its full expression.
    auto date() const { return std::tie(year, month, day); }
    auto timeOfDay() const { return std::tie(hour, minute, second); }
};

// Fields are read by position from a Select*, so the table's column order must match these
// numbers. An unreadable flag counts as 0, and the end date is read just for a row that has one.
void readRow(CADORecordset& rs, ST_SCHEDULING_PAGE& entry) {
    entry.isScheduled = 1;
    long ruleId = 0;
    rs.GetFieldValue(0, ruleId);
    entry.ruleId = std::int32_t(ruleId);
    bool flag = false;
    entry.ignoreProcessed = rs.GetFieldValue(2, flag) && flag ? 1 : 0;
    flag = false;
    entry.skipRollback = rs.GetFieldValue(3, flag) && flag ? 1 : 0;
    long noEndDate = 0;
    rs.GetFieldValue(4, noEndDate);
    entry.noEndDate = std::int32_t(noEndDate);
    int weekDays = 0;
    rs.GetFieldValue(5, weekDays);
    entry.weekDays = weekDays;
    rs.GetFieldValue(6, entry.messageSelection);
    rs.GetFieldValue(7, entry.startTime);
    rs.GetFieldValue(8, entry.startDate);
    if (entry.noEndDate == 0) rs.GetFieldValue(9, entry.endDate);
}

bool scheduledColumn(CADORecordset& rs) {
    bool scheduled = false;
    return rs.GetFieldValue(1, scheduled) && scheduled;
}

// The gap between two checks in whole seconds, a half rounding up.
double roundedGapSeconds(const OleDateTime& a, const OleDateTime& b) {
    // Date values count days, so 86400 turns the difference into seconds: 7.4 becomes 7, and 7.5
    // becomes 8, which CheckDueSchedules takes for a pause.
    const double seconds = std::fabs(a.value() - b.value()) * 86400.0;
    // The day fraction carries about a microsecond of noise; it must not decide a half second.
    return std::floor(seconds + 0.5 + 1e-6);
}

}  // namespace

ScheduleEntries& CScheduleList::Load() {
    CRuleDatabase database;
    // Appends to the entries already there, so a caller that reloads must empty the list first.
    LoadAllSchedules(database, entries);
    return entries;
}

int LoadAllSchedules(CRuleDatabase& database, ScheduleEntries& entries) {
    if (!database.EnsureOpen()) return 0;
    // Read before the query, so a start time that falls during a slow load still lies after the
    // reference and can be due at the next check.
    const OleDateTime loadTime = SchedulerNow();
    CADORecordset rs(database.GetDatabase());
    if (!rs.Open(
            QStringLiteral("Select* from Tavrin_Scheduling where Is_Scheduled = true order by Rule_ID ")))
        return 1;
    try {
        const std::uint32_t rows = rs.GetRecordCount();
        for (std::uint32_t i = 0; i < rows; ++i) {
            if (scheduledColumn(rs)) {
                auto entry = std::make_unique<ST_SCHEDULING_PAGE>();
                readRow(rs, *entry);
                entry->ruleName = GetRuleName(database, entry->ruleId);
                entry->referenceTime = loadTime;
                entries.push_back(std::move(entry));
            }
            rs.MoveNext();
        }
        rs.Close();
    } catch (const ComError& e) {
        // The rows read so far stay; the provider's failure ends the load as a short one.
        rs.DumpComError(e);
    }
    return 1;
}

QString GetRuleName(CRuleDatabase& database, std::int32_t ruleId) {
    if (!database.EnsureOpen()) return {};
    CADORecordset rs(database.GetDatabase());
    if (!rs.Open(QStringLiteral("Select [Rule_Name] from Tavrin_Rule_Info where Rule_ID = ") +
                 QString::number(ruleId)))
        return {};
    QString name;
    try {
        const std::uint32_t rows = rs.GetRecordCount();
        for (std::uint32_t i = 0; i < rows; ++i) {
            rs.GetFieldValue(0, name);
            rs.MoveNext();
        }
        rs.Close();
    } catch (const ComError& e) {
        // The name read before the failure, if any, is the answer.
        rs.DumpComError(e);
    }
    return name;
}

int LoadRuleSchedule(CRuleDatabase& database, ST_SCHEDULING_PAGE& entry, std::int32_t ruleId) {
    if (!database.EnsureOpen()) return 0;
    CADORecordset rs(database.GetDatabase());
    if (!rs.Open(QStringLiteral("Select* from Tavrin_Scheduling where Rule_ID = ") + QString::number(ruleId) +
                 QStringLiteral(" and Is_Scheduled = true ")))
        return 1;
    try {
        if (rs.GetRecordCount() > 0 && scheduledColumn(rs)) readRow(rs, entry);
        rs.Close();
    } catch (const ComError& e) {
        // The entry keeps what was read; the database itself could be opened.
        rs.DumpComError(e);
    }
    return 1;
}

void RemoveRuleSchedules(CScheduleList& list, std::int32_t ruleId) {
    std::erase_if(list.entries, [ruleId](const auto& e) { return e->ruleId == ruleId; });
}

void UpdateRuleSchedule(std::int32_t ruleId, CScheduleList& list) {
    RemoveRuleSchedules(list, ruleId);
    CRuleDatabase database;
    auto entry = std::make_unique<ST_SCHEDULING_PAGE>();
    // The fresh reference keeps a start time already past today from being caught up: after a
    // reload at 14:00, a 13:00 rule waits for a later day while a 15:00 rule can still run.
    entry->referenceTime = SchedulerNow();
    if (LoadRuleSchedule(database, *entry, ruleId) == 1) list.entries.push_back(std::move(entry));
}

int CheckDueSchedules(CScheduleList& list, const OleDateTime& now, std::vector<std::int32_t>& dueIds) {
    if (list.started == 1) {
        const Fields current(now), last(list.lastCheck);
        const bool newDay = current.date() != last.date();
        const bool pause = roundedGapSeconds(now, list.lastCheck) > 7.0;
        if (newDay || pause) {
            // A new day reached by regular ticks starts at midnight, so a rule due at 00:00:00
            // is due at the day's first check; after a pause the missed times stay missed.
            OleDateTime reference = now;
            // From 23:59:58 to 00:00:03 is 5 seconds, so the reference is 00:00:00; had the second
            // check come at 00:00:20, the reference would be 00:00:20 and a midnight start would
            // be missed.
            if (!pause && current.year >= 0)
                reference = OleDateTime(current.year, current.month, current.day, 0, 0, 0);
            for (auto& entry : list.entries) {
                entry->referenceTime = reference;
                // Clearing this after a pause within one day does not repeat a 09:00 run: with the
                // reference now at 14:00, that start time lies before it.
                entry->hasRun = 0;
            }
        }
    }
    list.started = 1;
    const std::size_t before = dueIds.size();
    for (const auto& entry : list.entries)
        if (IsScheduleDue(*entry, now) == 1) dueIds.push_back(entry->ruleId);
    list.lastCheck = now;
    return dueIds.size() > before ? 1 : 0;
}

int IsScheduleDue(const ST_SCHEDULING_PAGE& entry, const OleDateTime& now) {
    if (entry.hasRun == 1) return 0;
    if (entry.isScheduled != 1) return 0;
    const Fields today(now), reference(entry.referenceTime), start(entry.startTime);
    // The comparison is strict, so a start time equal to the reference still runs.
    if (reference.date() == today.date() && start.timeOfDay() < reference.timeOfDay()) return 0;
    if (entry.noEndDate == 0 && today.date() > Fields(entry.endDate).date()) return 0;
    if (today.date() < Fields(entry.startDate).date()) return 0;
    if (today.timeOfDay() < start.timeOfDay()) return 0;
    // 1 Sunday .. 7 Saturday to the mask's Monday bit 0 .. Sunday bit 6.
    const int weekday = now.dayOfWeek();
    // Wednesday is 4 and gives bit 2, so a mask of 4 runs on Wednesdays; Sunday is 1 and gives bit
    // 6.
    const int bit = weekday == 1 ? 6 : weekday - 2;
    if (bit < 0 || bit > 6) return 0;
    return (entry.weekDays >> bit) & 1;
}
