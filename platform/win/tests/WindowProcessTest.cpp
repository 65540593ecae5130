/*
 * Tests windows that belong to one process and are found, sent to and posted to from another. A
 * peer process creates the window and prints its handle, and the test then talks to it with window
 * messages whose answers show what arrived. Sends block until an answer comes or the peer dies,
 * while posts return at once, so their effects are polled for or awaited. The later tests cover
 * sends in both directions at once and a connection from another user.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include "PeerProcess.h"
#include "platform/win/Window.h"

using namespace platform::win;
using wintest::PeerProcess;

namespace {

// Turns a line such as "hwnd=12" into 12. Any other line, or none in time, gives 0, which the
// tests refuse before they go on.
HWND startWindowPeer(PeerProcess& peer) {
    const QString line = peer.readLine();
    return line.startsWith(QLatin1String("hwnd=")) ? HWND(line.mid(5).toInt()) : 0;
}

}  // namespace

TEST(WindowAcrossProcesses, HiddenWindowIsFoundAndAnswersCopyData) {
    PeerProcess peer(QStringLiteral("window:Tavrin Zip Compression"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Zip Compression")), hwnd);
    EXPECT_EQ(GetClassNameW(hwnd), QStringLiteral("TavrinTestPeer"));
    EXPECT_FALSE(IsWindowVisible(hwnd));

    QByteArray request(3570, '\0');
    // 251 does not divide the usual power-of-two buffer sizes, so a block that was lost, repeated
    // or moved would break the pattern.
    for (int i = 0; i < request.size(); ++i) request[i] = char(i % 251);
    for (ULONG_PTR code : {ULONG_PTR(0), ULONG_PTR(1), ULONG_PTR(2)}) {
        COPYDATASTRUCT cds{code, DWORD(request.size()), request.constData()};
        // The answer combines the code and the byte count: code 2 with 3570 bytes gives 23570.
        EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
                  LRESULT(code) * 10000 + 3570);
    }
    // Byte 100 should hold 100, and 'x' is 120, so the peer answers -1; this shows that it really
    // compares the content.
    request[100] = 'x';
    COPYDATASTRUCT changed{0, DWORD(request.size()), request.constData()};
    EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&changed)), -1)
        << "the bytes arrive unchanged";
    COPYDATASTRUCT empty{3, 0, nullptr};
    EXPECT_EQ(SendMessageW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&empty)), 30000);

    // The result tells whether the window was visible before the call, not whether the call
    // worked.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(hwnd));

    ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    // A post does not wait for the close to be handled, so the window is given up to 200 * 25 ms,
    // or five seconds, to go away.
    for (int i = 0; i < 200 && IsWindow(hwnd); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Zip Compression")), 0);
}

TEST(WindowAcrossProcesses, AWindowIsFoundOnlyOnceItTakesMessages) {
    // Found the moment it appears, each window of the peer must take a post at once.
    constexpr int kWindows = 300;
    PeerProcess peer(QStringLiteral("windows:%1").arg(kWindows));
    for (int i = 1; i <= kWindows; ++i) {
        const QString caption = QStringLiteral("Window %1").arg(i);
        QDeadlineTimer deadline(20000);
        HWND found = 0;
        // There is no sleep in this loop on purpose: a pause would let the peer finish setting up
        // the window and hide a window that is found too early.
        while ((found = FindWindowW(QString(), caption)) == 0 && !deadline.hasExpired()) {
        }
        ASSERT_NE(found, 0) << i;
        ASSERT_TRUE(PostMessageW(found, WM_USER + 1, 0, 0)) << i;
    }
}

TEST(WindowAcrossProcesses, PostedMessagesArriveInOrder) {
    PeerProcess peer(QStringLiteral("window:Tavrin Scheduler"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    for (WPARAM i = 1; i <= 500; ++i) ASSERT_TRUE(PostMessageW(hwnd, WM_USER + 1, i, 0));
    LRESULT count = 0;
    for (int i = 0; i < 200 && count < 500; ++i) {
        // The peer answers with the number of posts received in sequence so far, or -1 after one
        // out of order. With -1 the loop runs out and the check below fails.
        count = SendMessageW(hwnd, WM_USER + 2, 0, 0);
        if (count < 500) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(count, 500);
}

TEST(WindowAcrossProcesses, SendToAProcessKilledMidRequestReturnsZero) {
    PeerProcess peer(QStringLiteral("window:Tavrin Process Exe"));
    const HWND hwnd = startWindowPeer(peer);
    ASSERT_GT(hwnd, 0);
    // The main thread is blocked in the send, so another thread has to do the kill. It waits for
    // "busy", which proves that the peer's handler has the request and will not answer it.
    std::thread killer([&] {
        ASSERT_EQ(peer.readLine(), QStringLiteral("busy"));
        peer.kill();
    });
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 3, 0, 0), 0);
    killer.join();
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Tavrin Process Exe")), 0)
        << "a dead process's window is never found";
    EXPECT_FALSE(IsWindow(hwnd));
    // Later sends to the stale handle must return 0 as well, without blocking.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER + 2, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER + 1, 1, 0));
}

namespace {

// A window of the test's thread that answers the peer's WM_USER + 5 as the peer answers it
// (wParam * 2) and records the count the peer posts back in WM_USER + 7. If the two processes
// ever lock up, a watchdog kills the peer after a deadline, so the blocked send returns 0 and
// the test fails instead of hanging.
class MutualSend : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.setHandler([this](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (message == WM_USER + 5) return LRESULT(wParam) * 2;
            if (message == WM_USER + 7) {
                reported = LRESULT(wParam);
                m_reportLoop.quit();
                return 0;
            }
            return DefWindowProcW(hwnd, message, wParam, lParam);
        });
        peerWindow = startWindowPeer(m_peer);
        const pid_t pid = pid_t(m_peer.processId());
        // The process id is copied in, so the watchdog thread does not touch m_peer while the test
        // thread may be using it.
        m_watchdog = std::thread([this, pid] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::seconds(60), [this] { return m_finished; }))
                ::kill(pid, SIGKILL);
        });
    }
    void TearDown() override {
        {
            // Set under the mutex so the watchdog cannot check the flag, miss the notification and
            // then sleep out its full minute.
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // The thread must be joined before its member is destroyed, because destroying a joinable
        // std::thread ends the program.
        m_watchdog.join();
    }
    HWND self() const { return m_window.handle(); }
    // Runs the thread's loop until the peer's count arrives, or for at most a minute.
    void awaitReport() {
        // The report may already have been handled during one of this thread's own sends. The quit
        // then came before the loop ran and has no effect, so starting the loop would wait for the
        // full time limit.
        if (reported >= 0) return;
        QTimer::singleShot(std::chrono::seconds(60), &m_reportLoop, &QEventLoop::quit);
        m_reportLoop.exec();
    }

    HWND peerWindow = 0;
    // -1 means that no report has come yet, since a count of 0 is a possible result.
    LRESULT reported = -1;

private:
    Window m_window{QStringLiteral("#32770"), QStringLiteral("Tavrin Mutual Send")};
    PeerProcess m_peer{QStringLiteral("window:Tavrin Mutual Peer")};
    QEventLoop m_reportLoop;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_watchdog;
};

}  // namespace

TEST_F(MutualSend, ASendIsServedWhileTheSenderWaitsForItsOwnAnswer) {
    // For 21 the peer sends WM_USER + 5 back here and gets 42, then answers 43; for 5 the values
    // are 10 and 11.
    ASSERT_GT(peerWindow, 0);
    // The peer's handler sends back to this thread, which is blocked in the send to the peer.
    EXPECT_EQ(SendMessageW(peerWindow, WM_USER + 4, 21, LPARAM(self())), 43);
    EXPECT_EQ(SendMessageW(peerWindow, WM_USER + 4, 5, LPARAM(self())), 11) << "the connection stays usable";
}

TEST_F(MutualSend, TwoProcessesSendingToEachOtherAtOnceBothFinish) {
    ASSERT_GT(peerWindow, 0);
    constexpr WPARAM kCount = 300;
    // Posted and not sent, so this thread goes straight on to its own sends while the peer's
    // handler runs its loop.
    ASSERT_TRUE(PostMessageW(peerWindow, WM_USER + 6, kCount, LPARAM(self())));
    // While the peer's thread sends to this window, this thread sends to the peer's.
    WPARAM right = 0;
    for (WPARAM i = 1; i <= kCount; ++i)
        if (SendMessageW(peerWindow, WM_USER + 5, i, 0) == LRESULT(i) * 2) ++right;
    EXPECT_EQ(right, kCount);
    // The peer posts its count after its last send, which may be later than the end of the loop
    // above.
    awaitReport();
    EXPECT_EQ(reported, LRESULT(kCount));
}

namespace {

// A well-formed send of WM_USER as it travels between processes (frame length, kind "send",
// message, wParam, lParam, dwData, byte count).
QByteArray sendFrame() {
    QByteArray f;
    auto u32 = [&](std::uint32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
    // The length leaves out its own four bytes: nine fields of 4 bytes follow it, for 36.
    u32(36);
    u32(2);
    u32(WM_USER);
    // wParam, lParam and dwData take 8 bytes each, written here as six zero halves.
    for (int i = 0; i < 6; ++i) u32(0);
    u32(0);
    return f;
}

}  // namespace

TEST(WindowAcrossProcesses, AnotherUserReachingTheSocketIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    Window w(QStringLiteral("#32770"), QStringLiteral("Tavrin Scheduler"));
    bool handled = false;
    w.setHandler([&](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        handled = true;
        return 1;
    });
    // Open the private folder and the socket to everybody, so only the receiver's check stands.
    const QString runtime = QFile::decodeName(qgetenv("TAVRIN_RUNTIME_DIR"));
    const QByteArray socketPath =
        QFile::encodeName(runtime + QStringLiteral("/w") + QString::number(w.handle()));
    // The folder above the runtime folder also has to let the other user through, or the
    // connection would fail before it reaches the receiver.
    const QByteArray sandbox = QFile::encodeName(QFileInfo(runtime).absolutePath());
    struct stat sandboxStat {};
    ASSERT_EQ(::stat(sandbox.constData(), &sandboxStat), 0);
    // 0711 lets others pass through the folder to a known name without being able to list it.
    ASSERT_EQ(::chmod(sandbox.constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0711), 0);
    ASSERT_EQ(::chmod(socketPath.constData(), 0777), 0);
    // Built before the fork, because the child should not allocate memory.
    const QByteArray frame = sendFrame();

    const pid_t child = ::fork();
    // The group is changed first, since the process loses the right to do so once it has given up
    // root.
    if (child == 0) {
        // Only plain system calls here: the parent has threads.
        if (::setgid(4242) != 0 || ::setuid(4242) != 0) ::_exit(10);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The structure is zeroed, so the path ends in a zero as long as it is shorter than
        // sun_path.
        std::memcpy(addr.sun_path, socketPath.constData(), size_t(socketPath.size()));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) != 0) ::_exit(11);
        ::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL);
        // A closed connection or a failed receive counts as refusal and exits with 0; a single
        // byte of reply exits with 12.
        char reply[8];
        ::_exit(::recv(fd, reply, sizeof reply, 0) > 0 ? 12 : 0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // The child is polled for without blocking, and the event loop runs for 10 ms each round so
    // that this thread can go on serving its window while the child waits.
    for (int i = 0; i < 1000 && ::waitpid(child, &status, WNOHANG) == 0; ++i) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    ::chmod(QFile::encodeName(runtime).constData(), 0700);
    ::chmod(sandbox.constData(), sandboxStat.st_mode & 07777);
    // The folder modes are put back before this check, because a failed assertion leaves the test
    // at once.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no uid change, 11: no connection, 12: got an answer";
    // Lets anything still queued reach the handler, so that a late delivery is noticed too.
    QCoreApplication::processEvents();
    EXPECT_FALSE(handled);
}
