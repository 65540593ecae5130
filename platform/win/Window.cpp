/*
 * Routes window messages to the thread that created the window. A send on that thread runs the
 * handler directly; one from another thread of the process waits in the owner's queue; one from
 * another process arrives as a frame on the window's Unix socket, where a single receiver thread
 * puts it in that same queue. Posts travel as Qt events to the window's port object. A thread
 * blocked in a send goes on serving sends to its own windows, so two threads may send to each
 * other. What other processes can look up about a window is written to the window directory
 * whenever the record changes.
 */
#include "platform/win/Window.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QTimerEvent>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/win/WindowDirectory_p.h"
#include "platform/win/WindowFrame_p.h"

namespace platform::win {

using detail::Frame;
using detail::FrameRead;
using detail::WindowInfo;

namespace {

// Registered at run time so that the numbers do not clash with other event types registered in the
// process. WindowPort::event tells the three apart.
const QEvent::Type kPostedEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kSendWakeEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kShowEvent = QEvent::Type(QEvent::registerEventType());

// Asks the kernel who is at the other end and compares with the effective user. If the question
// itself fails, the peer counts as a stranger. Both the accepting and the connecting side use it.
bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

// A stream socket may take part of the data: if 60 of 100 bytes go out, the next round sends 40
// from offset 60. MSG_NOSIGNAL turns a vanished peer into an error return; without it SIGPIPE
// would end the process.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

class ThreadState;
struct SendRequest;

}  // namespace

// The shared state behind a window. The Window object, the table and waiting requests hold it by
// shared pointer, so it outlives the window itself; code that gets hold of one must therefore
// check `destroyed`, which goes from false to true once and is not reset.
struct WindowRecord {
    std::mutex mutex;
    WindowInfo info;  // under mutex
    bool destroyed = false;
    std::shared_ptr<ThreadState> thread;
    QObject* port = nullptr;  // lives on the owning thread; gone once destroyed
    WindowHandler handler;
    std::function<void(bool)> showHandler;
    std::map<ULONG_PTR, int> timers;  // window timer id -> Qt timer id, owning thread only
    // Loops that RunMessageLoop started for this window, to be quit when it goes. They live on the
    // stack of that call, which takes its pointer out again before it returns.
    std::vector<QEventLoop*> waitingLoops;

    // Posts a Qt event to the port unless the window is gone.
    bool post(QEvent* event) {
        // Takes ownership of the event either way: Qt gets it or it is deleted here. The lock
        // spans the check and the posting, because destroyRecord clears the port under the same
        // mutex before it lets the object be deleted.
        std::lock_guard lock(mutex);
        if (destroyed || port == nullptr) {
            delete event;
            return false;
        }
        QCoreApplication::postEvent(port, event);
        return true;
    }
};

namespace {

// Runs the window's handler on the calling thread, so callers must already be on the owning one.
// The handler is copied under the lock and called without it: it may call back into functions that
// take this mutex, or destroy the window, and the copy keeps the callable alive until it returns.
LRESULT deliver(const std::shared_ptr<WindowRecord>& rec, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND hwnd = 0;
    WindowHandler handler;
    {
        std::lock_guard lock(rec->mutex);
        if (rec->destroyed) return 0;
        hwnd = rec->info.hwnd;
        handler = rec->handler;
    }
    return handler ? handler(hwnd, message, wParam, lParam) : DefWindowProcW(hwnd, message, wParam, lParam);
}

// With a show handler set, the change is left entirely to it and the visible flag is not touched
// here. Without one, the flag is changed and published.
void applyShow(const std::shared_ptr<WindowRecord>& rec, bool show) {
    std::function<void(bool)> handler;
    {
        std::lock_guard lock(rec->mutex);
        if (rec->destroyed) return;
        handler = rec->showHandler;
    }
    if (handler) {
        handler(show);
        return;
    }
    WindowInfo info;
    {
        std::lock_guard lock(rec->mutex);
        rec->info.visible = show;
        // Works on a copy from here, so that the record's mutex is not held during the directory
        // write.
        info = rec->info;
    }
    detail::writeWindow(info);
}

// A message sent to a window of another thread, or from another process: it waits in the
// owning thread's queue until that thread takes it.
struct SendRequest {
    std::shared_ptr<WindowRecord> target;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    bool show = false;  // a ShowWindow from another process: wParam is the command
    // From another process: the copied record and its bytes, and where the answer goes.
    COPYDATASTRUCT copyData;
    // copyData.lpData points into these bytes and lParam at copyData, so a copied record stays
    // valid for as long as the request does.
    QByteArray bytes;
    // When set, complete() calls this and leaves `sender`, `done` and `result` alone.
    std::function<void(LRESULT)> answer;
    // From a thread of this process: the sender waits on its own state.
    std::shared_ptr<ThreadState> sender;
    // Settles who deals with the request: the owning thread that runs it, or the code that drops
    // it. Whoever gets false from exchange(true) has claimed it and the others keep off, so a
    // request is not answered twice.
    std::atomic<bool> taken{false};
    bool done = false;  // under the sender's mutex
    LRESULT result = 0;
};

// What one thread's windows need: the sends waiting for it, and its message loops.
class ThreadState {
public:
    // Guards `pending` and `dead`, and also `done` and `result` of the requests this thread has
    // sent to others.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SendRequest>> pending;
    // Set once at the thread's end; enqueue refuses requests from then on.
    bool dead = false;
    std::vector<QEventLoop*> loops;  // owning thread only
    // A quit posted while no loop was running, kept for the next RunMessageLoop to use up.
    bool quitPending = false;
    int quitCode = 0;
    // Readable while sends wait: a thread blocked on a socket polls it beside the socket.
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~ThreadState() {
        if (wakeFd >= 0) ::close(wakeFd);
    }

    // Wakes a thread waiting on the condition or polling the descriptor. A thread in its Qt loop
    // notices neither, so the callers post a wake event to the window's port as well.
    bool enqueue(const std::shared_ptr<SendRequest>& request) {
        {
            std::lock_guard lock(mutex);
            if (dead) return false;
            pending.push_back(request);
        }
        cv.notify_all();
        const std::uint64_t one = 1;
        if (wakeFd >= 0 && ::write(wakeFd, &one, sizeof one) < 0) {
            // The counter is full: it is readable already, which is all a waiter needs.
        }
        return true;
    }

    // One read sets the counter back to zero however many sends raised it. The descriptor is
    // non-blocking, so an empty counter does not hold up the caller.
    void clearWake() const {
        std::uint64_t count = 0;
        if (wakeFd >= 0 && ::read(wakeFd, &count, sizeof count) < 0) {
            // Nothing was pending; the poll woke for another reason.
        }
    }

    // Delivers the result by whichever route the request came. For a sender in this process,
    // `done` changes under the mutex that waitFor holds while it checks it, so the notification
    // cannot fall between the check and the wait.
    static void complete(const std::shared_ptr<SendRequest>& request, LRESULT result) {
        if (request->answer) {
            request->answer(result);
            return;
        }
        {
            std::lock_guard lock(request->sender->mutex);
            request->result = result;
            request->done = true;
        }
        request->sender->cv.notify_all();
    }

    // Runs on the target's owning thread with no queue lock held. A request already claimed by
    // dropFor or finish is skipped, as its sender has its answer.
    static void run(const std::shared_ptr<SendRequest>& request) {
        if (request->taken.exchange(true)) return;
        if (request->show) {
            // ShowWindow reports the state before the call, so it is read before the change is
            // applied.
            bool was = false;
            {
                std::lock_guard lock(request->target->mutex);
                was = request->target->info.visible;
            }
            applyShow(request->target, request->wParam != WPARAM(SW_HIDE));
            complete(request, was ? 1 : 0);
            return;
        }
        complete(request, deliver(request->target, request->message, request->wParam, request->lParam));
    }

    // Takes one request at a time and releases the lock while it runs, since a handler may send in
    // turn and come back to this same queue. Requests that arrive meanwhile are handled too,
    // before it returns.
    void drain() {
        for (;;) {
            std::shared_ptr<SendRequest> next;
            {
                std::lock_guard lock(mutex);
                if (pending.empty()) return;
                next = pending.front();
                pending.pop_front();
            }
            run(next);
        }
    }

    // Blocks until the request was answered, handling the sends made to this thread meanwhile.
    void waitFor(const std::shared_ptr<SendRequest>& request) {
        // Must be called on the sender's own state: this mutex is the one complete() takes to set
        // `done`.
        std::unique_lock lock(mutex);
        while (!request->done) {
            if (!pending.empty()) {
                std::shared_ptr<SendRequest> next = pending.front();
                pending.pop_front();
                // Released because the handler may itself send. If A sends to B and B's handler
                // sends back to A, A runs that second request here, B gets its result and
                // finishes, and then A's own request is done.
                lock.unlock();
                run(next);
                lock.lock();
                continue;
            }
            cv.wait(lock);
        }
    }

    // A destroyed window answers nothing: whatever still waits for it gets 0.
    void dropFor(const std::shared_ptr<WindowRecord>& target) {
        // Completing a request locks its sender's mutex or writes to a socket, so the requests are
        // collected under this lock and completed after it is released.
        std::deque<std::shared_ptr<SendRequest>> dropped;
        {
            std::lock_guard lock(mutex);
            for (auto it = pending.begin(); it != pending.end();) {
                if ((*it)->target == target) {
                    dropped.push_back(*it);
                    it = pending.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (const auto& r : dropped)
            if (!r->taken.exchange(true)) complete(r, 0);
    }

    // At the thread's end nobody will answer what is still waiting: those senders get 0.
    void finish() {
        std::deque<std::shared_ptr<SendRequest>> left;
        {
            std::lock_guard lock(mutex);
            // Setting the flag and emptying the queue are one step under the lock: a request is
            // either in `left` and gets 0, or enqueue refuses it. None can slip in between and
            // leave its sender waiting.
            dead = true;
            left.swap(pending);
        }
        for (const auto& r : left)
            if (!r->taken.exchange(true)) complete(r, 0);
    }
};

// Its destructor runs as the thread ends and releases the senders still waiting. Records and
// requests may hold the state longer than the thread lives, hence the shared pointer.
struct ThreadStateHolder {
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    ~ThreadStateHolder() { state->finish(); }
};

// Creates the state on a thread's first call. The address of the state also serves as the thread's
// identity in ownedHere.
const std::shared_ptr<ThreadState>& currentThread() {
    thread_local ThreadStateHolder holder;
    return holder.state;
}

// Protects the table, not the records in it. It is not held while a record's mutex is taken, nor
// the other way round; keeping it so rules out a deadlock between the two.
std::mutex g_windowsMutex;
QHash<HWND, std::shared_ptr<WindowRecord>> g_windows;

// Gives an empty pointer for a handle that is not a live window of this process. The returned copy
// keeps the record alive even if the window is removed a moment later.
std::shared_ptr<WindowRecord> localWindow(HWND hwnd) {
    std::lock_guard lock(g_windowsMutex);
    return g_windows.value(hwnd);
}

bool ownedHere(const std::shared_ptr<WindowRecord>& rec) { return rec->thread == currentThread(); }

struct PostedEvent : QEvent {
    PostedEvent(UINT m, WPARAM w, LPARAM l) : QEvent(kPostedEvent), message(m), wParam(w), lParam(l) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct ShowEvent : QEvent {
    explicit ShowEvent(bool s) : QEvent(kShowEvent), show(s) {}
    bool show;
};

// Hands a send to the window's owning thread and wakes it, wherever it waits: in its Qt loop
// (the wake event), in a send to another thread (the condition) or to another process (the
// wake descriptor). False, with nobody to answer, when the window or its thread is gone.
bool queueSend(const std::shared_ptr<WindowRecord>& rec, const std::shared_ptr<SendRequest>& request) {
    // The request goes into the queue before the event is posted; the other way round, the owner
    // could handle the event, find nothing and go back to sleep.
    if (!rec->thread->enqueue(request)) return false;
    if (!rec->post(new QEvent(kSendWakeEvent))) {
        // Gone meanwhile: unless its thread took the request already, nobody will.
        if (!request->taken.exchange(true)) return false;
    }
    return true;
}

// The window's presence on its owning thread: posted messages, waiting sends and timers.
class WindowPort : public QObject {
public:
    explicit WindowPort(std::weak_ptr<WindowRecord> rec) : m_record(std::move(rec)) {}

protected:
    bool event(QEvent* e) override {
        // Events can still arrive after the record is gone; the three private types are then
        // swallowed without effect.
        const std::shared_ptr<WindowRecord> rec = m_record.lock();
        if (e->type() == kPostedEvent) {
            if (rec) {
                auto* p = static_cast<PostedEvent*>(e);
                deliver(rec, p->message, p->wParam, p->lParam);
            }
            return true;
        }
        if (e->type() == kSendWakeEvent) {
            // Empties the whole thread's queue, not just this window's part, so later wake events
            // often find nothing left to do.
            if (rec) rec->thread->drain();
            return true;
        }
        if (e->type() == kShowEvent) {
            if (rec) applyShow(rec, static_cast<ShowEvent*>(e)->show);
            return true;
        }
        return QObject::event(e);
    }

    // Qt reports its own timer id, which is looked up to find the window's id for the message. The
    // loop is left right after delivery, because the handler may have erased the entry it stands
    // on.
    void timerEvent(QTimerEvent* e) override {
        const std::shared_ptr<WindowRecord> rec = m_record.lock();
        if (!rec) return;
        for (const auto& [id, qtId] : rec->timers) {
            if (qtId == e->timerId()) {
                const ULONG_PTR timerId = id;  // the handler may kill or set timers
                deliver(rec, WM_TIMER, WPARAM(timerId), 0);
                return;
            }
        }
    }

private:
    std::weak_ptr<WindowRecord> m_record;
};

// ---- the receiving side of the sockets

// One accepted connection to a window. The receiver reads it; the owning thread of the window
// writes the answers to its sends.
struct Connection {
    HWND hwnd = 0;
    std::weak_ptr<WindowRecord> record;
    QByteArray buffer;  // receiver only
    std::mutex mutex;
    // Closing and answering happen on different threads. Checking and using the descriptor under
    // one lock keeps an answer from going to a number that was closed and then reused for
    // something else.
    int fd = -1;  // under mutex; -1 once closed

    void answer(LRESULT result) {
        const QByteArray bytes = detail::encodeAnswer(result);
        std::lock_guard lock(mutex);
        if (fd >= 0) writeAll(fd, bytes);
    }
    // Called on the receiver thread, which is also the one that reads; that is why it can call
    // recv without holding the mutex.
    void close() {
        std::lock_guard lock(mutex);
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// The process's one receiving thread: it accepts on every window's socket, reads the frames
// and hands each to the window's owning thread, posts as posted messages and sends as sends.
// The owning thread is thus free to block (in a send to another process above all) and still
// serve the sends made to its windows meanwhile. Never destroyed: its thread runs until the
// process ends.
class Receiver {
public:
    static Receiver& instance() {
        static Receiver* receiver = new Receiver;
        return *receiver;
    }

    // Listens on the window's socket (only the user can connect); false when it cannot.
    bool listen(HWND hwnd, std::weak_ptr<WindowRecord> record) {
        const QString path = detail::windowSocketPath(hwnd);
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The path must leave room for the terminating zero that the cleared structure supplies:
        // with Linux's 108-byte field the longest name that passes is 107 bytes.
        if (size_t(name.size()) >= sizeof(addr.sun_path)) return false;
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ::unlink(name.constData());
        // bind fails if the path exists, which is why a leftover socket file is removed first. The
        // mode is narrowed before listen, and until listen runs connections are refused, so there
        // is no moment at which the socket accepts with wider permissions.
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0 ||
            ::chmod(name.constData(), 0600) != 0 || ::listen(fd, 64) != 0) {
            ::close(fd);
            ::unlink(name.constData());
            return false;
        }
        {
            std::lock_guard lock(m_mutex);
            m_listeners[hwnd] = Listener{fd, std::move(record)};
        }
        // The receiver may be asleep in poll with a set that lacks this socket; waking it makes it
        // rebuild the set.
        wake();
        return true;
    }

    // The window is gone: nobody connects any more, and its connections close.
    void forget(HWND hwnd) {
        {
            std::lock_guard lock(m_mutex);
            const auto it = m_listeners.find(hwnd);
            if (it == m_listeners.end()) return;
            // The descriptor is handed over instead of closed here, since the receiver may be
            // polling it right now. Closing it would free its number for reuse under the
            // receiver's feet.
            m_forgotten.push_back(*it);
            m_listeners.erase(it);
        }
        ::unlink(QFile::encodeName(detail::windowSocketPath(hwnd)).constData());
        wake();
    }

private:
    struct Listener {
        int fd = -1;
        std::weak_ptr<WindowRecord> record;
    };

    // The thread starts in the body, when the members it uses have been constructed.
    Receiver() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        std::thread([this] { run(); }).detach();
    }

    void wake() {
        const std::uint64_t one = 1;
        if (::write(m_wake, &one, sizeof one) < 0) {
            // The counter is full: the receiver wakes anyway.
        }
    }

    // Each round copies the listeners, closes what was forgotten, polls, accepts, then reads. The
    // mutex is held for the copying alone, so listen and forget do not wait for a sleeping poll.
    // The connection list belongs to this thread and needs no lock.
    void run() {
        std::vector<std::shared_ptr<Connection>> connections;
        for (;;) {
            std::vector<std::pair<HWND, Listener>> listeners;
            std::vector<std::pair<HWND, Listener>> forgotten;
            {
                std::lock_guard lock(m_mutex);
                listeners.assign(m_listeners.begin(), m_listeners.end());
                forgotten.swap(m_forgotten);
            }
            // Done before the poll set is built, so that no closed descriptor gets into it.
            for (const auto& entry : forgotten) {
                const HWND hwnd = entry.first;
                ::close(entry.second.fd);
                std::erase_if(connections, [hwnd](const std::shared_ptr<Connection>& c) {
                    if (c->hwnd != hwnd) return false;
                    c->close();
                    return true;
                });
            }

            std::vector<pollfd> fds;
            // The order fixes the indexes used below: the wake descriptor at 0, then the
            // listeners, then the connections. With two listeners and three connections, the
            // listeners are 1 and 2 and the connections 3 to 5, so `first` is 3.
            fds.push_back({m_wake, POLLIN, 0});
            for (const auto& [hwnd, listener] : listeners) fds.push_back({listener.fd, POLLIN, 0});
            for (const auto& c : connections) {
                std::lock_guard lock(c->mutex);
                fds.push_back({c->fd, POLLIN, 0});
            }
            if (::poll(fds.data(), nfds_t(fds.size()), -1) < 0) continue;  // EINTR: look again

            if (fds[0].revents != 0) {
                std::uint64_t count = 0;
                if (::read(m_wake, &count, sizeof count) < 0) {
                    // Another wake took it; the lists are read afresh either way.
                }
            }
            for (size_t i = 0; i < listeners.size(); ++i) {
                if ((fds[1 + i].revents & POLLIN) == 0) continue;
                const int fd = ::accept4(listeners[i].second.fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd < 0) continue;
                if (!peerIsSameUser(fd)) {
                    ::close(fd);
                    continue;
                }
                auto c = std::make_shared<Connection>();
                c->hwnd = listeners[i].first;
                c->record = listeners[i].second.record;
                c->fd = fd;
                // Appended behind the polled connections, which keep their indexes. The new one is
                // first polled in the next round.
                connections.push_back(std::move(c));
            }
            const size_t first = 1 + listeners.size();
            // Ended connections are removed after the loop; erasing one inside it would shift the
            // others and break the match between `fds` and `connections`.
            std::vector<std::shared_ptr<Connection>> closed;
            for (size_t i = first; i < fds.size(); ++i) {
                // Hang-ups and errors count as well: recv then reports the end and the connection
                // is dropped.
                if (fds[i].revents == 0) continue;
                const std::shared_ptr<Connection>& c = connections[i - first];
                if (!read(c, fds[i].fd)) closed.push_back(c);
            }
            for (const auto& c : closed) {
                c->close();
                std::erase(connections, c);
            }
        }
    }

    // Reads what arrived and hands on every whole frame; false when the connection ends.
    static bool read(const std::shared_ptr<Connection>& c, int fd) {
        // One recv per round, so a busy connection does not keep the others waiting; poll reports
        // any remainder again. Frames need not match reads: if one and a half arrive, the first is
        // handed on and the half stays in the buffer until more comes.
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) return true;
        if (n <= 0) return false;
        c->buffer.append(chunk, qsizetype(n));
        for (;;) {
            Frame frame;
            switch (detail::takeFrame(c->buffer, frame)) {
                case FrameRead::Incomplete:
                    return true;
                case FrameRead::Invalid:
                    return false;
                case FrameRead::Complete:
                    handOn(c, std::move(frame));
                    break;
            }
        }
    }

    static void handOn(const std::shared_ptr<Connection>& c, Frame frame) {
        const std::shared_ptr<WindowRecord> rec = c->record.lock();
        if (frame.kind == detail::FramePost) {
            // A post to a window that is gone is dropped silently, as its sender does not wait.
            // The sends below get an answer even then, because their sender is blocked until one
            // comes.
            if (rec) rec->post(new PostedEvent(frame.message, WPARAM(frame.wParam), LPARAM(frame.lParam)));
            return;
        }
        if (!rec) {
            c->answer(0);
            return;
        }
        auto request = std::make_shared<SendRequest>();
        request->target = rec;
        request->message = frame.message;
        request->wParam = WPARAM(frame.wParam);
        if (frame.kind == detail::FrameShow) {
            request->show = true;
        } else if (frame.message == WM_COPYDATA) {
            // The bytes move into the request first and the pointers are taken afterwards, so that
            // they refer to the request's own copy. The sender's addresses would mean nothing in
            // this process.
            request->bytes = std::move(frame.bytes);
            request->copyData.dwData = ULONG_PTR(frame.dwData);
            request->copyData.cbData = DWORD(request->bytes.size());
            request->copyData.lpData = request->bytes.constData();
            request->lParam = reinterpret_cast<LPARAM>(&request->copyData);
        } else {
            request->lParam = LPARAM(frame.lParam);
        }
        // An answer to a connection closed meanwhile is dropped.
        request->answer = [c](LRESULT result) { c->answer(result); };
        // False means that nobody else will answer, so the 0 is sent here. Each send must get a
        // single answer: answers do not say which request they belong to, and a second one would
        // be read as the result of the next send on the connection.
        if (!queueSend(rec, request)) c->answer(0);
    }

    const int m_wake;
    std::mutex m_mutex;
    std::map<HWND, Listener> m_listeners;                // under m_mutex
    std::vector<std::pair<HWND, Listener>> m_forgotten;  // under m_mutex
};

// ---- the sending side of the sockets

int connectTo(HWND hwnd) {
    // Returns a connected descriptor that the caller owns, or -1. The process listening at the
    // path must belong to the same user too.
    const QByteArray path = QFile::encodeName(detail::windowSocketPath(hwnd));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(addr.sun_path)) return -1;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 || !peerIsSameUser(fd)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Waits for the answer on `fd`, serving the sends made to this thread's windows meanwhile, as a
// send within the process does; false when the peer died or closed the window first.
bool awaitAnswer(int fd, char* out, size_t size) {
    ThreadState& self = *currentThread();
    size_t done = 0;
    while (done < size) {
        // The second entry starts with revents 0, so when there is no wake descriptor and one
        // entry is polled, the test below simply finds nothing.
        pollfd fds[2] = {{fd, POLLIN, 0}, {self.wakeFd, POLLIN, 0}};
        if (::poll(fds, self.wakeFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (fds[1].revents & POLLIN) {
            // Cleared before draining: a send that arrives after the read raises the counter again
            // and ends the next poll. In the reverse order its wake could be wiped out while it
            // sits in the queue.
            self.clearWake();
            self.drain();
        }
        if (fds[0].revents == 0) continue;
        // Does not block, since a thread stuck in recv could not serve its sends. The outer loop
        // collects an answer that comes in pieces.
        const ssize_t n = ::recv(fd, out + done, size - done, MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Connections of the sending thread, kept open between requests: one per window, and one more
// for each send to that window nested in another (a handler that sends back while serving).
struct SendConnections {
    // Holds connections not in use at the moment. A send takes one out for its whole duration, so
    // a nested send to the same window finds none free and opens another, and the two answers
    // cannot be mixed up.
    std::map<HWND, std::vector<int>> idle;
    ~SendConnections() {
        for (const auto& [hwnd, fds] : idle)
            for (int fd : fds) ::close(fd);
    }
};
thread_local SendConnections t_send;

// Sends one frame and waits for its answer. The result 0 covers failure as well as a handler that
// returned 0.
LRESULT remoteRequest(HWND hwnd, const Frame& frame) {
    const QByteArray bytes = detail::encodeFrame(frame);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<int>& idle = t_send.idle[hwnd];
        const bool kept = !idle.empty();
        int fd = -1;
        if (kept) {
            fd = idle.back();
            idle.pop_back();
        } else {
            fd = connectTo(hwnd);
        }
        if (fd < 0) return 0;
        if (!writeAll(fd, bytes)) {
            ::close(fd);
            if (kept) continue;  // the kept connection had gone stale; one fresh try
            return 0;
        }
        char answer[detail::AnswerSize];
        // Not retried, unlike a failed write: the frame has gone out and the window may already
        // have handled it, so a second try could make it act twice.
        if (!awaitAnswer(fd, answer, sizeof answer)) {
            ::close(fd);
            return 0;
        }
        // Only a connection whose answer was read in full goes back, so the next send starts at a
        // clean boundary in the stream.
        t_send.idle[hwnd].push_back(fd);
        return detail::decodeAnswer(answer);
    }
    return 0;
}

std::mutex g_postMutex;
std::map<HWND, int> g_postConnections;

// All threads of the process share one connection per window for posts. The lock is held during
// the write so that frames of two threads cannot interleave. If a cached connection fails, it is
// dropped and the second round connects afresh; a fresh one that fails ends the attempt.
bool remotePost(HWND hwnd, const Frame& frame) {
    const QByteArray bytes = detail::encodeFrame(frame);
    std::lock_guard lock(g_postMutex);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = g_postConnections.find(hwnd);
        const bool cached = it != g_postConnections.end();
        const int fd = cached ? it->second : connectTo(hwnd);
        if (fd < 0) return false;
        if (!cached) g_postConnections[hwnd] = fd;
        if (writeAll(fd, bytes)) return true;
        ::close(fd);
        g_postConnections.erase(hwnd);
        if (!cached) return false;
    }
    return false;
}

// Ends a window once, however often it is called: DestroyWindow may come first and the Window
// destructor later. The first call sets the flag and takes the port, the loops and the handlers
// out of the record in one locked step; later calls return at once.
void destroyRecord(const std::shared_ptr<WindowRecord>& rec) {
    HWND hwnd = 0;
    QObject* port = nullptr;
    std::vector<QEventLoop*> loops;
    {
        std::lock_guard lock(rec->mutex);
        if (rec->destroyed) return;
        rec->destroyed = true;
        hwnd = rec->info.hwnd;
        port = rec->port;
        rec->port = nullptr;
        loops.swap(rec->waitingLoops);
        rec->handler = nullptr;
        rec->showHandler = nullptr;
    }
    {
        std::lock_guard lock(g_windowsMutex);
        g_windows.remove(hwnd);
    }
    // The port is deleted later and not on the spot, because this may be running inside one of its
    // own events, as when a handler destroys its window.
    if (port != nullptr) {
        for (const auto& [id, qtId] : rec->timers) port->killTimer(qtId);
        port->deleteLater();
    }
    rec->timers.clear();
    Receiver::instance().forget(hwnd);
    // Releases the senders already queued. One that enters the queue after this finds the port
    // gone when it posts its wake event, and takes its request back.
    rec->thread->dropFor(rec);
    detail::removeWindow(hwnd);
    // Ends the RunMessageLoop calls that were waiting for this window.
    for (QEventLoop* loop : loops) loop->quit();

    QList<std::shared_ptr<WindowRecord>> children;
    {
        // The children are collected under the lock and destroyed after it is released, since each
        // destroyRecord takes this mutex again. Grandchildren follow through the recursion.
        std::lock_guard lock(g_windowsMutex);
        for (const auto& w : std::as_const(g_windows))
            if (w->info.parent == hwnd) children.append(w);
    }
    for (const auto& c : children)
        if (ownedHere(c)) destroyRecord(c);
}

// Answers from the record for a window of this process and from the directory for others. A record
// found but just destroyed falls through to the directory, where the process id check turns it
// into no window.
std::optional<WindowInfo> infoOf(HWND hwnd) {
    if (const auto rec = localWindow(hwnd)) {
        std::lock_guard lock(rec->mutex);
        if (!rec->destroyed) return rec->info;
    }
    if (hwnd <= 0) return std::nullopt;
    std::optional<WindowInfo> info = detail::readWindow(hwnd);
    // An entry of this process that is not in the table is one being destroyed.
    if (info && info->pid == qint64(::getpid())) return std::nullopt;
    return info;
}

}  // namespace

// ---- Window

Window::Window(const QString& className, const QString& caption, HWND parent)
    : m_record(std::make_shared<WindowRecord>()) {
    m_record->thread = currentThread();
    WindowInfo& info = m_record->info;
    info.pid = qint64(::getpid());
    info.startTime = detail::currentStartTime();
    info.threadId = detail::currentThreadId();
    info.parent = parent;
    info.className = className;
    info.caption = caption;
    // Without a handle the object starts out as destroyed: handle() gives 0 and the setters do
    // nothing.
    if (detail::reserveWindow(info) == 0) {
        m_record->destroyed = true;
        return;
    }
    {
        // A thread that never ran a Qt loop gets its event dispatcher here, before the socket.
        QEventLoop ensureDispatcher;
    }
    auto* port = new WindowPort(m_record);
    // Set before the socket listens, so that the first message the receiver hands on has a port to
    // go to. The port is created on this thread, which is where Qt then delivers its events.
    m_record->port = port;
    Receiver::instance().listen(info.hwnd, m_record);
    {
        std::lock_guard lock(g_windowsMutex);
        g_windows.insert(info.hwnd, m_record);
    }
    WindowInfo published;
    {
        std::lock_guard lock(m_record->mutex);
        // Published after the steps above have been taken, so that other processes do not read the
        // entry as ready too early.
        info.ready = true;
        published = info;
    }
    detail::writeWindow(published);
}

Window::~Window() { destroyRecord(m_record); }

HWND Window::handle() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->destroyed ? 0 : m_record->info.hwnd;
}

// Takes effect with the next message; a delivery under way keeps its own copy. Once the window is
// destroyed the call is ignored, so the handlers that destroyRecord cleared do not come back.
void Window::setHandler(WindowHandler handler) {
    std::lock_guard lock(m_record->mutex);
    if (!m_record->destroyed) m_record->handler = std::move(handler);
}

void Window::setShowHandler(std::function<void(bool)> handler) {
    std::lock_guard lock(m_record->mutex);
    if (!m_record->destroyed) m_record->showHandler = std::move(handler);
}

void Window::setCaption(const QString& caption) {
    WindowInfo info;
    {
        std::lock_guard lock(m_record->mutex);
        if (m_record->destroyed) return;
        m_record->info.caption = caption;
        info = m_record->info;
    }
    detail::writeWindow(info);
}

// Still gives the last caption after the window is destroyed, unlike handle() and isVisible(),
// which then report 0 and false.
QString Window::caption() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->info.caption;
}

// Changes and publishes the flag without calling the show handler, so a show handler can use it
// without calling itself. An unchanged value causes no write.
void Window::setVisible(bool visible) {
    WindowInfo info;
    {
        std::lock_guard lock(m_record->mutex);
        if (m_record->destroyed || m_record->info.visible == visible) return;
        m_record->info.visible = visible;
        info = m_record->info;
    }
    detail::writeWindow(info);
}

bool Window::isVisible() const {
    std::lock_guard lock(m_record->mutex);
    return !m_record->destroyed && m_record->info.visible;
}

// ---- free functions

HWND FindWindowW(const QString& className, const QString& caption) {
    // Considers top-level windows with exactly this caption; an empty class name matches any
    // class. The first match in the directory's order is returned.
    for (const WindowInfo& w : detail::listWindows()) {
        if (w.parent != 0 || w.caption != caption) continue;
        if (!className.isEmpty() && w.className != className) continue;
        // An entry of this process that the table lacks is a window on its way out.
        if (w.pid == qint64(::getpid()) && !localWindow(w.hwnd)) continue;
        return w.hwnd;
    }
    return 0;
}

bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message's lParam points to data that the sender keeps valid for the length of a send; a
    // post returns before the message is handled.
    if (message == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    if (const auto rec = localWindow(hwnd)) {
        // Queued even when the caller owns the window, so the handler does not run inside this
        // call.
        if (rec->post(new PostedEvent(message, wParam, lParam))) return true;
    } else if (hwnd > 0) {
        Frame f;
        f.kind = detail::FramePost;
        f.message = message;
        f.wParam = wParam;
        f.lParam = lParam;
        if (remotePost(hwnd, f)) return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Takes one of three routes: a direct call on the owning thread, the owner's queue within the
// process, or a frame to another process. Within the process lParam may be a pointer, as memory is
// shared; across processes the data of WM_COPYDATA is copied and any other lParam travels as a
// plain number.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto rec = localWindow(hwnd)) {
        if (ownedHere(rec)) return deliver(rec, message, wParam, lParam);
        auto request = std::make_shared<SendRequest>();
        request->target = rec;
        request->message = message;
        request->wParam = wParam;
        request->lParam = lParam;
        // Filled in while `answer` stays empty, which makes complete() wake this thread.
        request->sender = currentThread();
        if (!rec->thread->enqueue(request)) return 0;
        if (!rec->post(new QEvent(kSendWakeEvent))) {
            // Gone meanwhile: unless its thread took the request already, nobody will.
            if (!request->taken.exchange(true)) return 0;
        }
        request->sender->waitFor(request);
        // Read without the lock: waitFor has seen `done` under the mutex, and `result` was written
        // before it.
        return request->result;
    }
    if (hwnd <= 0) return 0;
    Frame f;
    f.kind = detail::FrameSend;
    f.message = message;
    f.wParam = wParam;
    if (message == WM_COPYDATA) {
        const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (cds == nullptr) return 0;
        f.dwData = cds->dwData;
        if (cds->cbData > 0 && cds->lpData != nullptr)
            f.bytes = QByteArray(static_cast<const char*>(cds->lpData), qsizetype(cds->cbData));
    } else {
        f.lParam = lParam;
    }
    return remoteRequest(hwnd, f);
}

bool ShowWindow(HWND hwnd, int command) {
    // Any command but SW_HIDE shows the window, so 1 and 5 act alike.
    const bool show = command != SW_HIDE;
    if (const auto rec = localWindow(hwnd)) {
        bool was = false;
        {
            std::lock_guard lock(rec->mutex);
            was = rec->info.visible;
        }
        // For a window of another thread the change is posted and not waited for, so the window
        // may not have changed yet when this returns. A window in another process is asked with a
        // request and its answer is awaited.
        if (ownedHere(rec))
            applyShow(rec, show);
        else
            rec->post(new ShowEvent(show));
        return was;
    }
    if (hwnd <= 0) return false;
    Frame f;
    f.kind = detail::FrameShow;
    f.wParam = WPARAM(command);
    return remoteRequest(hwnd, f) != 0;
}

bool IsWindow(HWND hwnd) { return infoOf(hwnd).has_value(); }

bool IsWindowVisible(HWND hwnd) {
    const auto info = infoOf(hwnd);
    return info && info->visible;
}

QString GetWindowTextW(HWND hwnd) {
    const auto info = infoOf(hwnd);
    return info ? info->caption : QString();
}

QString GetClassNameW(HWND hwnd) {
    const auto info = infoOf(hwnd);
    return info ? info->className : QString();
}

// 0 stands for a top-level window as well as for a handle that is no window.
HWND GetParent(HWND hwnd) {
    const auto info = infoOf(hwnd);
    return info ? info->parent : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    const auto info = infoOf(hwnd);
    // Written in both cases, so a caller's variable holds 0 and not an old value when the window
    // does not exist.
    if (processId != nullptr) *processId = info ? DWORD(info->pid) : 0;
    return info ? DWORD(info->threadId) : 0;
}

// Walks all descendants level by level: with 11 and 12 under 10, and 13 under 11, the order is 11,
// 12, 13. If the callback returns false the walk stops, but the result is still true.
bool EnumChildWindows(HWND parent, const std::function<bool(HWND)>& callback) {
    if (!IsWindow(parent)) return false;
    // One listing serves the whole walk, so windows created or destroyed by the callback do not
    // alter it.
    const QList<WindowInfo> all = detail::listWindows();
    QList<HWND> level{parent};
    while (!level.isEmpty()) {
        QList<HWND> next;
        for (HWND p : level) {
            for (const WindowInfo& w : all) {
                if (w.parent != p) continue;
                if (!callback(w.hwnd)) return true;
                next.append(w.hwnd);
            }
        }
        level = next;
    }
    return true;
}

bool DestroyWindow(HWND hwnd) {
    const auto rec = localWindow(hwnd);
    if (!rec || !ownedHere(rec)) {
        // A window of another thread here gives access denied; one of another process is not in
        // the local table and counts as an invalid handle.
        SetLastError(rec ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // Sent before the record is destroyed, because deliver drops messages to a destroyed window.
    deliver(rec, WM_DESTROY, 0, 0);
    destroyRecord(rec);
    return true;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // A handler that deals with WM_CLOSE itself and does not call this keeps its window open.
    if (message == WM_CLOSE) DestroyWindow(hwnd);
    return 0;
}

ULONG_PTR SetTimer(HWND hwnd, ULONG_PTR id, UINT milliseconds) {
    const auto rec = localWindow(hwnd);
    if (!rec || !ownedHere(rec)) {
        SetLastError(rec ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    QObject* port = nullptr;
    {
        std::lock_guard lock(rec->mutex);
        port = rec->port;
    }
    if (port == nullptr) return 0;
    // Setting an id again replaces its timer; if the old Qt timer kept running, its ticks would go
    // on beside the new ones.
    if (const auto it = rec->timers.find(id); it != rec->timers.end()) port->killTimer(it->second);
    // An interval of 0 becomes 1 ms, as Qt fires a zero timer on every pass of the event loop.
    const int qtId = port->startTimer(int(std::max<UINT>(milliseconds, 1)));
    if (qtId == 0) {
        // The old timer has been killed by now, so its entry must go too.
        rec->timers.erase(id);
        return 0;
    }
    rec->timers[id] = qtId;
    return id;
}

bool KillTimer(HWND hwnd, ULONG_PTR id) {
    const auto rec = localWindow(hwnd);
    if (!rec || !ownedHere(rec)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    // The timer map has no lock of its own; the ownership check above makes this the one thread
    // that uses it.
    const auto it = rec->timers.find(id);
    if (it == rec->timers.end()) {
        SetLastError(ERROR_TIMER_NOT_FOUND);
        return false;
    }
    QObject* port = nullptr;
    {
        std::lock_guard lock(rec->mutex);
        port = rec->port;
    }
    if (port != nullptr) port->killTimer(it->second);
    rec->timers.erase(it);
    return true;
}

int RunMessageLoop(HWND until) {
    const std::shared_ptr<ThreadState>& thread = currentThread();
    // Uses up a quit posted before any loop ran: after PostQuitMessage(3), this returns 3 at once
    // and the next call runs normally.
    if (thread->quitPending) {
        thread->quitPending = false;
        return thread->quitCode;
    }
    std::shared_ptr<WindowRecord> rec;
    if (until != 0) {
        rec = localWindow(until);
        if (!rec || !ownedHere(rec)) return 0;
    }
    QEventLoop loop;
    if (rec) {
        // Checking the flag and registering the loop happen under one lock, so either
        // destroyRecord finds the loop and quits it, or this call sees the window gone and does
        // not start.
        std::lock_guard lock(rec->mutex);
        if (rec->destroyed) return 0;
        rec->waitingLoops.push_back(&loop);
    }
    thread->loops.push_back(&loop);
    // Sends that arrived before the loop started are handled first.
    thread->drain();
    const int code = loop.exec();
    // Loops on a thread are nested, so the innermost ends first and the last entry is this one.
    thread->loops.pop_back();
    if (rec) {
        std::lock_guard lock(rec->mutex);
        // The pointer must not outlive the loop. If destroyRecord has already taken the list,
        // there is nothing to erase.
        std::erase(rec->waitingLoops, &loop);
    }
    return code;
}

// Ends the innermost loop alone; the outer ones continue. With no loop running the code is
// remembered, and a later call replaces an earlier one.
void PostQuitMessage(int exitCode) {
    const std::shared_ptr<ThreadState>& thread = currentThread();
    if (thread->loops.empty()) {
        thread->quitPending = true;
        thread->quitCode = exitCode;
        return;
    }
    thread->loops.back()->exit(exitCode);
}

}  // namespace platform::win
