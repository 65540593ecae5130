/*
 * Gathers where the store's time goes in process-wide atomic counters, with a second sum of sync
 * time per thread. addSyncTime adds to both; a PhaseTimer compares its thread's sum at start and
 * end, so a phase is charged just for the time it spent outside syncs. ioStats copies the counters
 * out one by one, so figures taken while other threads work need not belong to one moment.
 */
#include "platform/mailstore/IoStats.h"

#include <mutex>

#include "platform/mailstore/IoStats_p.h"

namespace platform::mailstore {

namespace detail {
IoCounters& ioCounters() {
    static IoCounters counters;
    return counters;
}

namespace {
std::mutex observerMutex;
std::function<void(const QString&)>& observer() {
    static std::function<void(const QString&)> current;
    return current;
}
}  // namespace

void setSyncObserver(std::function<void(const QString& path)> next) {
    const std::lock_guard lock(observerMutex);
    observer() = std::move(next);
}

void noteSync(const QString& path) {
    // The observer runs with the mutex held, so it must not call noteSync or setSyncObserver
    // itself: std::mutex is not recursive.
    const std::lock_guard lock(observerMutex);
    if (observer()) observer()(path);
}

namespace {
thread_local qint64 threadSyncNs = 0;
}

void addSyncTime(qint64 ns) {
    ioCounters().syncNs += ns;
    threadSyncNs += ns;
}

PhaseTimer::PhaseTimer(std::atomic<qint64>& into) : m_into(into), m_syncAtStart(threadSyncNs) {
    m_timer.start();
}

// A phase of 10 ms in which this thread synced for 7 ms adds 3 ms.
PhaseTimer::~PhaseTimer() {
    // Syncs inside the phase are counted as syncs only.
    m_into += m_timer.nsecsElapsed() - (threadSyncNs - m_syncAtStart);
}
}  // namespace detail

IoStats ioStats() {
    const detail::IoCounters& c = detail::ioCounters();
    return {c.parseNs.load(), c.decodeNs.load(),  c.saveNs.load(),      c.rewriteNs.load(),
            c.syncNs.load(),  c.fileSyncs.load(), c.folderSyncs.load(), c.messageReads.load(),
            c.aheadNs.load(), c.waitNs.load(),    c.commitNs.load()};
}

void resetIoStats() {
    detail::IoCounters& c = detail::ioCounters();
    for (std::atomic<qint64>* v : {&c.parseNs, &c.decodeNs, &c.saveNs, &c.rewriteNs, &c.syncNs, &c.fileSyncs,
                                   &c.folderSyncs, &c.messageReads, &c.aheadNs, &c.waitNs, &c.commitNs})
        *v = 0;
}

}  // namespace platform::mailstore
