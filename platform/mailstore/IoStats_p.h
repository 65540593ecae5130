// The counters behind IoStats and a scope timer that adds one phase's time to them.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <functional>

#include "platform/mailstore/IoStats.h"

namespace platform::mailstore::detail {

struct IoCounters {
    std::atomic<qint64> parseNs{0}, decodeNs{0}, saveNs{0}, rewriteNs{0}, syncNs{0};
    std::atomic<qint64> fileSyncs{0}, folderSyncs{0};
    std::atomic<qint64> messageReads{0}, aheadNs{0}, waitNs{0}, commitNs{0};
};
IoCounters& ioCounters();

// Tests watch what is synced, in order: a folder by its path, a file by the name it was synced
// under. An empty observer stops the watch.
void setSyncObserver(std::function<void(const QString& path)> observer);
void noteSync(const QString& path);

// Adds a sync's time to the counters, the process's and the calling thread's.
void addSyncTime(qint64 ns);

// Adds the scope's time, less the syncs the thread made inside it, to a counter.
class PhaseTimer {
public:
    explicit PhaseTimer(std::atomic<qint64>& into);
    ~PhaseTimer();
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

private:
    std::atomic<qint64>& m_into;
    qint64 m_syncAtStart;
    QElapsedTimer m_timer;
};

}  // namespace platform::mailstore::detail
