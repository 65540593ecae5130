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
    const std::lock_guard lock(observerMutex);
    if (observer()) observer()(path);
}

PhaseTimer::PhaseTimer(std::atomic<qint64>& into) : m_into(into), m_syncAtStart(ioCounters().syncNs.load()) {
    m_timer.start();
}

PhaseTimer::~PhaseTimer() {
    // Syncs inside the phase are counted as syncs only.
    const qint64 synced = ioCounters().syncNs.load() - m_syncAtStart;
    m_into += m_timer.nsecsElapsed() - synced;
}
}  // namespace detail

IoStats ioStats() {
    const detail::IoCounters& c = detail::ioCounters();
    return {c.parseNs.load(), c.decodeNs.load(),  c.saveNs.load(),      c.rewriteNs.load(),
            c.syncNs.load(),  c.fileSyncs.load(), c.folderSyncs.load(), c.messageReads.load(),
            c.aheadNs.load(), c.waitNs.load()};
}

void resetIoStats() {
    detail::IoCounters& c = detail::ioCounters();
    for (std::atomic<qint64>* v : {&c.parseNs, &c.decodeNs, &c.saveNs, &c.rewriteNs, &c.syncNs, &c.fileSyncs,
                                   &c.folderSyncs, &c.messageReads, &c.aheadNs, &c.waitNs})
        *v = 0;
}

}  // namespace platform::mailstore
