/*
 * Passes due rule ids from the window to the batch workers through records that are first marked
 * taken and dropped by a later purge.
 */
#include "OrbanelScheduler/ScheduledRuleData.h"

#include <algorithm>

namespace {

// The caller must already hold queue.lock, since a std::mutex cannot be locked twice by one
// thread.
void purgeLocked(CDueRuleQueue& queue) {
    std::erase_if(queue.records, [](const std::unique_ptr<CScheduledRuleData>& r) { return r->taken == 1; });
}

}  // namespace

void QueueDueRule(std::int32_t ruleId, CDueRuleQueue& queue) {
    if (ruleId == 0) return;
    std::lock_guard guard(queue.lock);
    // A taken record still counts as queued, so its rule cannot be queued again before a purge.
    for (const auto& r : queue.records)
        if (r->ruleId == ruleId) return;
    queue.records.push_back(std::make_unique<CScheduledRuleData>(CScheduledRuleData{ruleId, 0}));
}

void PurgeTakenDueRules(CDueRuleQueue& queue) {
    std::lock_guard guard(queue.lock);
    purgeLocked(queue);
}

bool TakeDueRuleIds(CDueRuleQueue& queue, std::vector<std::int32_t>& ruleIds) {
    std::lock_guard guard(queue.lock);
    purgeLocked(queue);
    bool any = false;
    for (const auto& r : queue.records) {
        if (r->taken != 0) continue;
        r->taken = 1;
        ruleIds.push_back(r->ruleId);
        any = true;
    }
    return any;
}

void FreeDueRuleQueue(CDueRuleQueue& queue) {
    std::lock_guard guard(queue.lock);
    queue.records.clear();
}

std::vector<CScheduledRuleData> SnapshotDueRules(CDueRuleQueue& queue) {
    std::lock_guard guard(queue.lock);
    std::vector<CScheduledRuleData> out;
    for (const auto& r : queue.records) out.push_back(*r);
    return out;
}
