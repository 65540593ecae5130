/*
 * Keeps a replaceable time source behind a mutex.
 */
#include "OrbanelScheduler/SchedulerClock.h"

#include <mutex>

using platform::com::OleDateTime;

namespace {
std::mutex g_mutex;
std::function<OleDateTime()> g_source;
}  // namespace

OleDateTime SchedulerNow() {
    std::function<OleDateTime()> source;
    {
        std::lock_guard lock(g_mutex);
        // Copied so that the source runs unlocked and may itself call SetSchedulerClock without a
        // deadlock.
        source = g_source;
    }
    return source ? source() : OleDateTime::currentTime();
}

void SetSchedulerClock(std::function<OleDateTime()> source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}
