// The due queue between the scheduler window and its batch workers: the ids of rules found due,
// each handed to exactly one worker by its taken flag. Every operation holds the queue's lock
// from start to end.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct CScheduledRuleData {
    std::int32_t ruleId = 0;
    std::int32_t taken = 0;  // 1 once a worker took it
};

struct CDueRuleQueue {
    std::mutex lock;
    std::vector<std::unique_ptr<CScheduledRuleData>> records;  // in queue order
};

// Appends {ruleId, not taken} unless the id is 0 or already queued, taken or not.
void QueueDueRule(std::int32_t ruleId, CDueRuleQueue& queue);
// Drops every taken record.
void PurgeTakenDueRules(CDueRuleQueue& queue);
// Drops the taken records, then takes every other one in queue order, appending its id.
// True when one was taken.
bool TakeDueRuleIds(CDueRuleQueue& queue, std::vector<std::int32_t>& ruleIds);
void FreeDueRuleQueue(CDueRuleQueue& queue);
// A copy of the records in queue order.
std::vector<CScheduledRuleData> SnapshotDueRules(CDueRuleQueue& queue);
