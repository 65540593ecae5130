// The scheduler's schedule list: one schedule entry per scheduled rule, read from the rule
// database, and the due test that decides, at every timer tick, which rules run now. A rule runs
// at most once a day; a start time that passed before the list was loaded, or during a pause in
// the checks, is not caught up. Used on the window's thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "common/rules/RuleDatabase.h"
#include "common/rules/RuleRecord.h"
#include "platform/com/OleDateTime.h"

using ScheduleEntries = std::vector<std::unique_ptr<ST_SCHEDULING_PAGE>>;

class CScheduleList {
public:
    // Fills the entries from the database of the program folder.
    ScheduleEntries& Load();

    ScheduleEntries entries;               // in load order
    platform::com::OleDateTime lastCheck;  // time of the previous CheckDueSchedules
    std::int32_t started = 0;              // 1 after the first CheckDueSchedules
};

// Appends one entry per scheduled row, in rule id order, each with its rule name and the time
// the load began as its reference time. 0 when the database cannot be opened.
int LoadAllSchedules(CRuleDatabase& database, ScheduleEntries& entries);
// The rule's name; empty when there is none or the database fails.
QString GetRuleName(CRuleDatabase& database, std::int32_t ruleId);
// Fills the entry from the rule's scheduled row, when it has one (no name; the reference time
// stays). 0 only when the database cannot be opened.
int LoadRuleSchedule(CRuleDatabase& database, ST_SCHEDULING_PAGE& entry, std::int32_t ruleId);
void RemoveRuleSchedules(CScheduleList& list, std::int32_t ruleId);
// Replaces the rule's entries by one reloaded entry appended at the end (an entry with its
// defaults, never due, when the rule has no scheduled row any more).
void UpdateRuleSchedule(std::int32_t ruleId, CScheduleList& list);

// Resets the entries on a new day or after a pause of more than 7 seconds, then appends the id
// of every due entry. 1 when one was due.
int CheckDueSchedules(CScheduleList& list, const platform::com::OleDateTime& now,
                      std::vector<std::int32_t>& dueIds);
int IsScheduleDue(const ST_SCHEDULING_PAGE& entry, const platform::com::OleDateTime& now);
