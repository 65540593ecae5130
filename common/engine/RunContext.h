// The run context that a progress window, its worker and the engine share. The processing
// context allocates it zeroed and frees it; the window fills it before the worker starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

struct ST_RULE_INFO;
struct ST_RUN_OPTIONS;

// The rules of a run, in the order they are applied.
using RuleInfoList = std::vector<std::unique_ptr<ST_RULE_INFO>>;

// The mail watcher's rule cursor when no rule is left to examine.
constexpr std::int32_t RULE_CURSOR_NONE = -1;

struct ST_RUN_CONTEXT {
    RuleInfoList* ruleList = nullptr;            // not owned
    const ST_RUN_OPTIONS* runOptions = nullptr;  // not owned; read by the engine for each message
    std::int32_t notifyWindow = 0;               // receives WM_APP_WORK_DONE
    // Written once (0 to 1) by the window's thread and read by the worker without a lock.
    std::atomic<std::int32_t> abortRequested{0};
    std::int32_t ruleCursor =
        0;  // the mail watcher's next rule in the list, or RULE_CURSOR_NONE; 0 elsewhere

    void SetNotifyWindow(std::int32_t window) { notifyWindow = window; }
    void RequestAbort() { abortRequested.store(1); }
    bool IsAbortRequested() const { return abortRequested.load() == 1; }
};
