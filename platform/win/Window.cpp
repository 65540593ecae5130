#include "platform/win/Window.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimerEvent>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "platform/win/BinaryRecord.h"
#include "platform/win/WindowDirectory_p.h"

namespace platform::win {

using detail::WindowInfo;

namespace {

// Wire frames between processes: kind, message, wParam, lParam, dwData, byte count, bytes.
enum FrameKind : std::uint32_t { kFramePost = 1, kFrameSend = 2, kFrameShow = 3 };
constexpr qint64 kMaxFrame = 256 * 1024 * 1024;
constexpr int kHeaderSize = 4 + 4 + 8 + 8 + 8 + 4;

const QEvent::Type kPostedEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kSendWakeEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kRemoteEvent = QEvent::Type(QEvent::registerEventType());
const QEvent::Type kShowEvent = QEvent::Type(QEvent::registerEventType());

void writeU64(BinaryWriter& w, std::uint64_t v) {
    w.writeU32(std::uint32_t(v));
    w.writeU32(std::uint32_t(v >> 32));
}

bool readU64(BinaryReader& r, std::uint64_t& v) {
    std::uint32_t lo = 0, hi = 0;
    if (!r.readU32(lo) || !r.readU32(hi)) return false;
    v = (std::uint64_t(hi) << 32) | lo;
    return true;
}

struct Frame {
    std::uint32_t kind = 0;
    UINT message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
    std::uint64_t dwData = 0;
    QByteArray bytes;
};

QByteArray encodeFrame(const Frame& f) {
    BinaryWriter w;
    w.writeU32(std::uint32_t(kHeaderSize + f.bytes.size()));
    w.writeU32(f.kind);
    w.writeU32(f.message);
    writeU64(w, f.wParam);
    writeU64(w, std::uint64_t(f.lParam));
    writeU64(w, f.dwData);
    w.writeU32(std::uint32_t(f.bytes.size()));
    w.writeBytes(f.bytes);
    return w.take();
}

bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == ::geteuid();
}

class ThreadState;
struct SendRequest;

}  // namespace

struct WindowRecord {
    std::mutex mutex;
    WindowInfo info;  // under mutex
    bool destroyed = false;
    std::shared_ptr<ThreadState> thread;
    QObject* port = nullptr;  // lives on the owning thread; gone once destroyed
    WindowHandler handler;
    std::function<void(bool)> showHandler;
    std::map<ULONG_PTR, int> timers;  // window timer id -> Qt timer id, owning thread only
    std::vector<QEventLoop*> waitingLoops;

    // Posts a Qt event to the port unless the window is gone.
    bool post(QEvent* event) {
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

struct SendRequest {
    std::shared_ptr<WindowRecord> target;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::shared_ptr<ThreadState> sender;
    std::atomic<bool> taken{false};
    bool done = false;  // under the sender's mutex
    LRESULT result = 0;
};

// What one thread's windows need: the sends waiting for it, and its message loops.
class ThreadState {
public:
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::shared_ptr<SendRequest>> pending;
    bool dead = false;
    std::vector<QEventLoop*> loops;  // owning thread only
    bool quitPending = false;
    int quitCode = 0;

    bool enqueue(const std::shared_ptr<SendRequest>& request) {
        {
            std::lock_guard lock(mutex);
            if (dead) return false;
            pending.push_back(request);
        }
        cv.notify_all();
        return true;
    }

    static void complete(const std::shared_ptr<SendRequest>& request, LRESULT result) {
        {
            std::lock_guard lock(request->sender->mutex);
            request->result = result;
            request->done = true;
        }
        request->sender->cv.notify_all();
    }

    static void run(const std::shared_ptr<SendRequest>& request) {
        if (request->taken.exchange(true)) return;
        complete(request, deliver(request->target, request->message, request->wParam, request->lParam));
    }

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
        std::unique_lock lock(mutex);
        while (!request->done) {
            if (!pending.empty()) {
                std::shared_ptr<SendRequest> next = pending.front();
                pending.pop_front();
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
            dead = true;
            left.swap(pending);
        }
        for (const auto& r : left)
            if (!r->taken.exchange(true)) complete(r, 0);
    }
};

struct ThreadStateHolder {
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
    ~ThreadStateHolder() { state->finish(); }
};

const std::shared_ptr<ThreadState>& currentThread() {
    thread_local ThreadStateHolder holder;
    return holder.state;
}

std::mutex g_windowsMutex;
QHash<HWND, std::shared_ptr<WindowRecord>> g_windows;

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

struct RemoteEvent : QEvent {
    RemoteEvent(Frame f, QLocalSocket* s) : QEvent(kRemoteEvent), frame(std::move(f)), socket(s) {}
    Frame frame;
    QPointer<QLocalSocket> socket;
};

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
        info = rec->info;
    }
    detail::writeWindow(info);
}

// The window's presence on its owning thread: posted messages, waiting sends, timers and the
// socket other processes reach it by.
class WindowPort : public QObject {
public:
    explicit WindowPort(std::weak_ptr<WindowRecord> rec) : m_record(std::move(rec)) {}

    void listen(HWND hwnd) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString path = detail::windowSocketPath(hwnd);
        QFile::remove(path);
        if (!m_server->listen(path)) return;
        QObject::connect(m_server, &QLocalServer::newConnection, this, [this] { accept(); });
    }

    void shutDown() {
        if (m_server != nullptr) m_server->close();
        for (QLocalSocket* s : findChildren<QLocalSocket*>()) s->abort();
    }

protected:
    bool event(QEvent* e) override {
        const std::shared_ptr<WindowRecord> rec = m_record.lock();
        if (e->type() == kPostedEvent) {
            if (rec) {
                auto* p = static_cast<PostedEvent*>(e);
                deliver(rec, p->message, p->wParam, p->lParam);
            }
            return true;
        }
        if (e->type() == kSendWakeEvent) {
            if (rec) rec->thread->drain();
            return true;
        }
        if (e->type() == kShowEvent) {
            if (rec) applyShow(rec, static_cast<ShowEvent*>(e)->show);
            return true;
        }
        if (e->type() == kRemoteEvent) {
            auto* r = static_cast<RemoteEvent*>(e);
            handleRemote(rec, r->frame, r->socket);
            return true;
        }
        return QObject::event(e);
    }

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
    void accept() {
        while (QLocalSocket* s = m_server->nextPendingConnection()) {
            if (!peerIsSameUser(int(s->socketDescriptor()))) {
                s->abort();
                s->deleteLater();
                continue;
            }
            s->setParent(this);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(s, &QLocalSocket::readyRead, this,
                             [this, s, buffer] { readFrames(s, *buffer); });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void readFrames(QLocalSocket* s, QByteArray& buffer) {
        buffer += s->readAll();
        for (;;) {
            BinaryReader r(buffer);
            std::uint32_t length = 0;
            if (!r.readU32(length)) return;
            if (length < std::uint32_t(kHeaderSize) || qint64(length) > kMaxFrame) {
                s->abort();
                return;
            }
            if (r.remaining() < qint64(length)) return;
            Frame f;
            std::uint64_t lParam = 0;
            std::uint32_t count = 0;
            r.readU32(f.kind);
            r.readU32(f.message);
            readU64(r, f.wParam);
            readU64(r, lParam);
            readU64(r, f.dwData);
            r.readU32(count);
            f.lParam = std::int64_t(lParam);
            if (count != length - std::uint32_t(kHeaderSize)) {
                s->abort();
                return;
            }
            f.bytes = buffer.mid(4 + kHeaderSize, count);
            buffer.remove(0, 4 + qsizetype(length));
            // Through the event queue, so a handler that runs a loop of its own sees the next
            // request only after this one, as with local messages.
            QCoreApplication::postEvent(this, new RemoteEvent(std::move(f), s));
        }
    }

    void handleRemote(const std::shared_ptr<WindowRecord>& rec, const Frame& f,
                      const QPointer<QLocalSocket>& socket) {
        LRESULT result = 0;
        if (rec) {
            if (f.kind == kFrameShow) {
                bool was = false;
                {
                    std::lock_guard lock(rec->mutex);
                    was = rec->info.visible;
                }
                applyShow(rec, f.wParam != WPARAM(SW_HIDE));
                result = was ? 1 : 0;
            } else if (f.message == WM_COPYDATA) {
                COPYDATASTRUCT cds;
                cds.dwData = ULONG_PTR(f.dwData);
                cds.cbData = DWORD(f.bytes.size());
                cds.lpData = f.bytes.constData();
                result = deliver(rec, WM_COPYDATA, WPARAM(f.wParam), reinterpret_cast<LPARAM>(&cds));
            } else {
                result = deliver(rec, f.message, WPARAM(f.wParam), LPARAM(f.lParam));
            }
        }
        if (f.kind == kFramePost || socket.isNull()) return;
        BinaryWriter w;
        writeU64(w, std::uint64_t(std::int64_t(result)));
        socket->write(w.data());
        socket->flush();
    }

    std::weak_ptr<WindowRecord> m_record;
    QLocalServer* m_server = nullptr;
};

// ---- the sending side of the sockets

int connectTo(HWND hwnd) {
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

bool readAll(int fd, char* out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::recv(fd, out + done, size - done, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // the peer died or closed the window: no answer
        done += size_t(n);
    }
    return true;
}

// One connection per window and sending thread, kept open between requests.
struct SendConnections {
    std::map<HWND, int> fds;
    ~SendConnections() {
        for (const auto& [hwnd, fd] : fds) ::close(fd);
    }
};
thread_local SendConnections t_send;

LRESULT remoteRequest(HWND hwnd, const Frame& frame) {
    const QByteArray bytes = encodeFrame(frame);
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto it = t_send.fds.find(hwnd);
        const bool cached = it != t_send.fds.end();
        const int fd = cached ? it->second : connectTo(hwnd);
        if (fd < 0) return 0;
        if (!cached) t_send.fds[hwnd] = fd;
        if (!writeAll(fd, bytes)) {
            ::close(fd);
            t_send.fds.erase(hwnd);
            if (cached) continue;  // the kept connection had gone stale; one fresh try
            return 0;
        }
        char reply[8];
        if (!readAll(fd, reply, sizeof reply)) {
            ::close(fd);
            t_send.fds.erase(hwnd);
            return 0;
        }
        const QByteArray replyBytes(reply, 8);
        BinaryReader r(replyBytes);
        std::uint64_t v = 0;
        readU64(r, v);
        return LRESULT(std::int64_t(v));
    }
    return 0;
}

std::mutex g_postMutex;
std::map<HWND, int> g_postConnections;

bool remotePost(HWND hwnd, const Frame& frame) {
    const QByteArray bytes = encodeFrame(frame);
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
    if (port != nullptr) {
        for (const auto& [id, qtId] : rec->timers) port->killTimer(qtId);
        static_cast<WindowPort*>(port)->shutDown();
        port->deleteLater();
    }
    rec->timers.clear();
    rec->thread->dropFor(rec);
    detail::removeWindow(hwnd);
    for (QEventLoop* loop : loops) loop->quit();

    QList<std::shared_ptr<WindowRecord>> children;
    {
        std::lock_guard lock(g_windowsMutex);
        for (const auto& w : std::as_const(g_windows))
            if (w->info.parent == hwnd) children.append(w);
    }
    for (const auto& c : children)
        if (ownedHere(c)) destroyRecord(c);
}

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
    if (detail::reserveWindow(info) == 0) {
        m_record->destroyed = true;
        return;
    }
    {
        // A thread that never ran a Qt loop gets its event dispatcher here, before the socket.
        QEventLoop ensureDispatcher;
    }
    auto* port = new WindowPort(m_record);
    m_record->port = port;
    port->listen(info.hwnd);
    std::lock_guard lock(g_windowsMutex);
    g_windows.insert(info.hwnd, m_record);
}

Window::~Window() { destroyRecord(m_record); }

HWND Window::handle() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->destroyed ? 0 : m_record->info.hwnd;
}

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

QString Window::caption() const {
    std::lock_guard lock(m_record->mutex);
    return m_record->info.caption;
}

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
    for (const WindowInfo& w : detail::listWindows()) {
        if (w.parent != 0 || w.caption != caption) continue;
        if (!className.isEmpty() && w.className != className) continue;
        if (w.pid == qint64(::getpid()) && !localWindow(w.hwnd)) continue;
        return w.hwnd;
    }
    return 0;
}

bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        SetLastError(ERROR_MESSAGE_SYNC_ONLY);
        return false;
    }
    if (const auto rec = localWindow(hwnd)) {
        if (rec->post(new PostedEvent(message, wParam, lParam))) return true;
    } else if (hwnd > 0) {
        Frame f;
        f.kind = kFramePost;
        f.message = message;
        f.wParam = wParam;
        f.lParam = lParam;
        if (remotePost(hwnd, f)) return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const auto rec = localWindow(hwnd)) {
        if (ownedHere(rec)) return deliver(rec, message, wParam, lParam);
        auto request = std::make_shared<SendRequest>();
        request->target = rec;
        request->message = message;
        request->wParam = wParam;
        request->lParam = lParam;
        request->sender = currentThread();
        if (!rec->thread->enqueue(request)) return 0;
        if (!rec->post(new QEvent(kSendWakeEvent))) {
            // Gone meanwhile: unless its thread took the request already, nobody will.
            if (!request->taken.exchange(true)) return 0;
        }
        request->sender->waitFor(request);
        return request->result;
    }
    if (hwnd <= 0) return 0;
    Frame f;
    f.kind = kFrameSend;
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
    const bool show = command != SW_HIDE;
    if (const auto rec = localWindow(hwnd)) {
        bool was = false;
        {
            std::lock_guard lock(rec->mutex);
            was = rec->info.visible;
        }
        if (ownedHere(rec))
            applyShow(rec, show);
        else
            rec->post(new ShowEvent(show));
        return was;
    }
    if (hwnd <= 0) return false;
    Frame f;
    f.kind = kFrameShow;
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

HWND GetParent(HWND hwnd) {
    const auto info = infoOf(hwnd);
    return info ? info->parent : 0;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    const auto info = infoOf(hwnd);
    if (processId != nullptr) *processId = info ? DWORD(info->pid) : 0;
    return info ? DWORD(info->threadId) : 0;
}

bool EnumChildWindows(HWND parent, const std::function<bool(HWND)>& callback) {
    if (!IsWindow(parent)) return false;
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
        SetLastError(rec ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    deliver(rec, WM_DESTROY, 0, 0);
    destroyRecord(rec);
    return true;
}

LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM, LPARAM) {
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
    if (const auto it = rec->timers.find(id); it != rec->timers.end()) port->killTimer(it->second);
    const int qtId = port->startTimer(int(std::max<UINT>(milliseconds, 1)));
    if (qtId == 0) {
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
        std::lock_guard lock(rec->mutex);
        if (rec->destroyed) return 0;
        rec->waitingLoops.push_back(&loop);
    }
    thread->loops.push_back(&loop);
    // Sends that arrived before the loop started are handled first.
    thread->drain();
    const int code = loop.exec();
    thread->loops.pop_back();
    if (rec) {
        std::lock_guard lock(rec->mutex);
        std::erase(rec->waitingLoops, &loop);
    }
    return code;
}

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
