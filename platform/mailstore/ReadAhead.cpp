#include "platform/mailstore/ReadAhead.h"

#include <sys/resource.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/mailstore/IoStats_p.h"
#include "platform/mailstore/Message_p.h"
#include "platform/mailstore/ReadAhead_p.h"
#include "platform/mailstore/SaveBatch_p.h"
#include "platform/mailstore/Store_p.h"

namespace platform::mailstore {

namespace {
std::atomic<int> liveWorkers{0};

std::mutex observerMutex;
std::function<void(const QString&)>& observer() {
    static std::function<void(const QString&)> current;
    return current;
}

void noteReadAhead(const QString& unique) {
    std::function<void(const QString&)> current;
    {
        const std::lock_guard lock(observerMutex);
        current = observer();
    }
    if (current) current(unique);
}

std::mutex limitsMutex;
ReadAheadLimits& limitsNow() {
    static ReadAheadLimits limits;
    return limits;
}

constexpr int kWorkerNiceness = 5;

int workerCount(const ReadAheadLimits& limits) {
    if (limits.threads > 0) return std::min(limits.threads, limits.messages);
    // Six keep ahead of the caller's own work on each message, which is about a third of theirs
    // once they also write the attachments ahead; more only hold memory.
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 1, std::min(6, limits.messages));
}
}  // namespace

namespace detail {
int readAheadWorkers() { return liveWorkers.load(); }

void setReadAheadObserver(std::function<void(const QString& unique)> next) {
    const std::lock_guard lock(observerMutex);
    observer() = std::move(next);
}
}  // namespace detail

ReadAheadLimits defaultReadAheadLimits() {
    const std::lock_guard lock(limitsMutex);
    return limitsNow();
}

void setDefaultReadAheadLimits(const ReadAheadLimits& limits) {
    const std::lock_guard lock(limitsMutex);
    limitsNow() = limits;
}

struct MessageReadAhead::Data {
    struct Slot {
        std::uint64_t ticket = 0;
        bool reading = true;
        std::shared_ptr<Message> message;  // null: not read; the caller reads it itself
        qint64 bytes = 0;
    };

    // Fixed before the workers start; read by all of them.
    std::shared_ptr<Folder> folder;
    QStringList names;
    QStringList files;  // where the listing found each message
    ReadAheadLimits limits;

    std::mutex mutex;
    // Workers wait for work on one, the caller for a message being read on the other: each
    // wakes only whom it concerns, so six workers do not all wake for every message.
    std::condition_variable work, ready;
    std::map<int, Slot> slots;  // by index; only the caller's thread removes them
    int next = 0;               // workers read from here on: the caller has passed what lies before
    int expected = 0;           // the index an in-order caller asks for next
    bool reading = false;
    bool stopping = false;
    // Whether the attachments are also written ahead, for the caller's batch of saves.
    bool writeCopies = false;
    qint64 heldBytes = 0;
    std::uint64_t tickets = 0;
    std::vector<std::thread> workers;
    // The messages it gave out leave their remains here, for the workers to free.
    std::shared_ptr<RemainsQueue> remains;

    // The next index a worker should read, or -1.
    int wanted() const {
        if (!reading || stopping) return -1;
        if (!slots.empty() && heldBytes >= limits.bytes) return -1;
        const int end = int(std::min<qint64>(names.size(), qint64(next) + limits.messages));
        for (int i = next; i < end; ++i)
            if (!slots.contains(i)) return i;
        return -1;
    }
};

MessageReadAhead::MessageReadAhead(std::shared_ptr<Folder> folder, const QStringList& uniqueNames,
                                   const ReadAheadLimits& limits)
    : d(std::make_unique<Data>()) {
    d->folder = std::move(folder);
    d->names = uniqueNames;
    d->limits = limits;
    // A message and the attachments taken out of it are a few remains.
    d->remains = std::make_shared<RemainsQueue>(size_t(std::max(limits.messages, 1)) * 8, limits.bytes);
    d->files.reserve(uniqueNames.size());
    for (const QString& unique : uniqueNames) d->files.append(d->folder->d->fileByUnique.value(unique));
}

MessageReadAhead::~MessageReadAhead() {
    {
        const std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->work.notify_all();
    for (std::thread& worker : d->workers) worker.join();
    d->remains->close();
}

std::shared_ptr<Message> MessageReadAhead::readAhead(Data& d, int index) {
    QElapsedTimer timer;
    timer.start();
    // Read-only here: a non-const access would detach the lists the workers share.
    const QString& unique = d.names.at(index);
    std::shared_ptr<Message> message;
    try {
        const QString file = detail::locateMessage(d.folder->directory(), unique, d.files.at(index));
        if (!file.isEmpty()) {
            message = Message::load(d.folder, unique, file);
            message->d->fileHash = detail::textHash(message->d->fileBytes);
            const QString tmp = d.folder->directory() + QStringLiteral("/tmp");
            for (const auto& a : message->d->attachments) {
                if (!a->decoded) a->decoded = mime::content(a->object, &a->whole);
                if (d.writeCopies) detail::writeAhead(*a, tmp);
            }
        }
    } catch (...) {
        // Whatever the read met, the caller meets again reading the message itself, in its order.
        message.reset();
    }
    detail::ioCounters().aheadNs += timer.nsecsElapsed();
    if (message) noteReadAhead(unique);
    return message;
}

void MessageReadAhead::work(Data& d) {
    ++liveWorkers;
    // Reading ahead only saves the caller time while the caller's own thread gets a core first.
    ::setpriority(PRIO_PROCESS, ::gettid(), ::getpriority(PRIO_PROCESS, ::gettid()) + kWorkerNiceness);
    std::unique_lock lock(d.mutex);
    for (;;) {
        int index = -1;
        // Remains go first: freeing them takes far less than a read, and what does not fit in
        // the queue the caller frees itself. Every call of open() wakes one worker.
        d.work.wait(lock, [&] { return d.stopping || d.remains->hasWaiting() || (index = d.wanted()) >= 0; });
        if (d.stopping) break;
        if (index < 0) {
            lock.unlock();
            d.remains->freeOne();
            lock.lock();
            continue;
        }
        const std::uint64_t ticket = ++d.tickets;
        d.slots[index].ticket = ticket;
        lock.unlock();
        std::shared_ptr<Message> message = readAhead(d, index);
        lock.lock();
        const auto it = d.slots.find(index);
        if (it == d.slots.end() || it->second.ticket != ticket) {
            // The caller went elsewhere meanwhile; the message is let go outside the lock.
            lock.unlock();
            message.reset();
            lock.lock();
            continue;
        }
        it->second.reading = false;
        it->second.bytes = message ? message->d->fileBytes.size() : 0;
        it->second.message = std::move(message);
        d.heldBytes += it->second.bytes;
        d.ready.notify_one();
    }
    --liveWorkers;
}

std::shared_ptr<Message> MessageReadAhead::open(int index) {
    std::shared_ptr<Message> ahead;
    std::vector<std::shared_ptr<Message>> unused;  // let go outside the lock
    bool workersStarted = false;
    {
        std::unique_lock lock(d->mutex);
        const bool inOrder = index == d->expected;
        d->expected = index + 1;
        if (const auto it = d->slots.find(index); inOrder && it != d->slots.end()) {
            if (it->second.reading) {
                QElapsedTimer timer;
                timer.start();
                d->ready.wait(lock, [&] { return !it->second.reading; });
                detail::ioCounters().waitNs += timer.nsecsElapsed();
            }
            ahead = std::move(it->second.message);
            d->heldBytes -= it->second.bytes;
            d->slots.erase(it);
        }
        for (auto it = d->slots.begin(); it != d->slots.end();) {
            if (inOrder && it->first > index) {
                ++it;
                continue;
            }
            d->heldBytes -= it->second.bytes;
            unused.push_back(std::move(it->second.message));
            it = d->slots.erase(it);
        }
        d->next = index + 1;
        d->reading = inOrder && d->limits.messages > 0;
        if (d->reading && d->workers.empty()) {
            // Copies are written ahead only for saves that wait for a commit: a batch's.
            d->writeCopies = detail::openBatch() != nullptr;
            const int count = workerCount(d->limits);
            try {
                for (int i = 0; i < count; ++i) d->workers.emplace_back([data = d.get()] { work(*data); });
            } catch (const std::system_error&) {
                // No more threads to be had: the ones started read ahead, or the caller reads alone.
            }
        }
        workersStarted = !d->workers.empty();
    }
    // One slot came free (and maybe remains to free): one worker, which goes on while there is work.
    d->work.notify_one();
    unused.clear();
    // A save of it this thread has yet to commit would change it on disk: as opening does, the
    // commit comes first, and the message read ahead is then seen as changed.
    if (ahead) detail::commitIfStaged(d->folder->directory(), d->names.at(index));
    std::shared_ptr<Message> message =
        ahead && ahead->unchangedOnDisk() ? ahead : d->folder->openMessage(d->names.value(index));
    if (workersStarted) message->d->remainsQueue = d->remains;
    return message;
}

void RemainsQueue::offer(MessageRemains& remains) {
    const qint64 bytes = remains.bytes();
    const std::lock_guard lock(m_mutex);
    if (m_closed || m_waiting.size() >= m_count) return;
    if (!m_waiting.empty() && m_heldBytes + bytes > m_bytes) return;
    m_waiting.emplace_back(std::move(remains), bytes);
    m_heldBytes += bytes;
}

bool RemainsQueue::hasWaiting() {
    const std::lock_guard lock(m_mutex);
    return !m_waiting.empty();
}

void RemainsQueue::freeOne() {
    std::optional<MessageRemains> taken;
    {
        const std::lock_guard lock(m_mutex);
        if (m_waiting.empty()) return;
        taken.emplace(std::move(m_waiting.front().first));
        m_heldBytes -= m_waiting.front().second;
        m_waiting.pop_front();
    }
}

void RemainsQueue::close() {
    std::deque<std::pair<MessageRemains, qint64>> left;
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        left.swap(m_waiting);
        m_heldBytes = 0;
    }
}

}  // namespace platform::mailstore
