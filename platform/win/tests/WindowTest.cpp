/*
 * These tests pin down how the window layer in platform/win behaves: lookup by caption, showing,
 * sending and posting messages, timers and message loops. Most create a Window on the test's own
 * thread, install a handler that records or computes something, and then check both the call's
 * result and what the handler saw. Tests that cross threads use WorkerWindow, whose thread owns
 * one window and pumps it until WM_CLOSE. Posts and timers need a running loop on the owning
 * thread, which spinUntil supplies for the test's thread.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <future>
#include <thread>

#include "platform/win/Window.h"

using namespace platform::win;

namespace {

// A worker thread with one window and the layer's own message loop, until WM_CLOSE.
class WorkerWindow {
public:
    // Returns only once the worker's window exists, so hwnd() and threadId() are usable straight
    // away. The handler runs on the worker thread, so whatever it captures by reference must
    // outlive this object.
    WorkerWindow(const QString& caption, WindowHandler handler) {
        std::promise<HWND> created;
        m_thread = std::thread([&, caption, handler] {
            Window w(QStringLiteral("Worker"), caption);
            w.setHandler(handler);
            // Stored before the promise is fulfilled, so the constructor cannot return while the
            // id is still 0.
            m_threadId = GetWindowThreadProcessId(w.handle(), nullptr);
            created.set_value(w.handle());
            RunMessageLoop(w.handle());
        });
        m_hwnd = created.get_future().get();
    }
    ~WorkerWindow() {
        // The join below ends only if the window really closes, so a handler given to this class
        // must pass WM_CLOSE on to DefWindowProcW.
        PostMessageW(m_hwnd, WM_CLOSE, 0, 0);
        m_thread.join();
    }
    HWND hwnd() const { return m_hwnd; }
    DWORD threadId() const { return m_threadId; }

private:
    std::thread m_thread;
    HWND m_hwnd = 0;
    std::atomic<DWORD> m_threadId{0};
};

// Runs the calling thread's loop until `done` or a bounded time.
void spinUntil(const std::function<bool()>& done) {
    // At most 1000 rounds of about 10 ms, so roughly ten seconds. Running out of time is not
    // reported, so callers assert their condition again afterwards.
    for (int i = 0; i < 1000 && !done(); ++i) {
        // A nested event loop, unlike a sleep, lets this thread deliver its queued messages and
        // timers between two checks.
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

}  // namespace

TEST(Window, FoundByExactCaptionWhileAliveAndOnlyAtTopLevel) {
    auto top = std::make_unique<Window>(QStringLiteral("#32770"), QStringLiteral("Personal Folders"));
    Window child(QStringLiteral("Button"), QStringLiteral("&Compact Now"), top->handle());
    Window grandChild(QStringLiteral("Static"), QStringLiteral("deep"), child.handle());
    const HWND hwnd = top->handle();
    EXPECT_GT(hwnd, 0);
    EXPECT_NE(child.handle(), hwnd);

    // A null class name matches any class. The caption must match exactly: a different case or one
    // trailing space already finds nothing.
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Personal Folders")), hwnd);
    EXPECT_EQ(FindWindowW(QStringLiteral("#32770"), QStringLiteral("Personal Folders")), hwnd);
    EXPECT_EQ(FindWindowW(QStringLiteral("Button"), QStringLiteral("Personal Folders")), 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("personal folders")), 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Personal Folders ")), 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("&Compact Now")), 0) << "children are not top-level";

    // The enumeration reaches all descendants, not just direct children, and reports a parent
    // before its own child.
    QStringList seen;
    EXPECT_TRUE(EnumChildWindows(hwnd, [&](HWND h) {
        seen << GetClassNameW(h) + QLatin1Char('|') + GetWindowTextW(h);
        return true;
    }));
    EXPECT_EQ(seen, QStringList({QStringLiteral("Button|&Compact Now"), QStringLiteral("Static|deep")}));
    EXPECT_EQ(GetParent(child.handle()), hwnd);

    // Lookup goes by the current caption, so the old one must stop matching at once.
    top->setCaption(QStringLiteral("Renamed"));
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Personal Folders")), 0);
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Renamed")), hwnd);

    ASSERT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_FALSE(IsWindow(child.handle())) << "children go with their parent";
    EXPECT_EQ(FindWindowW(QString(), QStringLiteral("Renamed")), 0);
    // To a dead window a send gives plain 0, while a post returns false and sets the last error,
    // which is read before another call can change it.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(Window, ShowAndHideFollowTheShowHandler) {
    Window plain(QStringLiteral("#32770"), QStringLiteral("plain"));
    EXPECT_FALSE(IsWindowVisible(plain.handle()));
    // ShowWindow returns whether the window was visible before the call, not whether it succeeded,
    // hence false here and true for the hide.
    EXPECT_FALSE(ShowWindow(plain.handle(), SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(plain.handle()));
    EXPECT_TRUE(ShowWindow(plain.handle(), SW_HIDE));
    EXPECT_FALSE(plain.isVisible());

    Window hidden(QStringLiteral("#32770"), QStringLiteral("hidden program"));
    std::vector<bool> asked;
    // With a show handler installed, the request goes to it instead of showing the window; this
    // one only records the request, so the window stays hidden.
    hidden.setShowHandler([&](bool show) { asked.push_back(show); });  // refuses to be shown
    ShowWindow(hidden.handle(), SW_SHOWNORMAL);
    EXPECT_EQ(asked, std::vector<bool>{true});
    EXPECT_FALSE(IsWindowVisible(hidden.handle()));
}

TEST(Window, SendWithinAThreadCallsTheHandlerAndPostsArriveInOrder) {
    Window w(QStringLiteral("#32770"), QStringLiteral("self"));
    std::vector<WPARAM> posted;
    w.setHandler([&](HWND, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (msg == WM_USER + 1) posted.push_back(wParam);
        return msg == WM_USER ? LRESULT(wParam + WPARAM(lParam)) : 0;
    });
    // A send on the owning thread calls the handler directly and returns its result, 40 + 2 = 42,
    // with no loop running.
    EXPECT_EQ(SendMessageW(w.handle(), WM_USER, 40, 2), 42);
    for (WPARAM i = 1; i <= 200; ++i) ASSERT_TRUE(PostMessageW(w.handle(), WM_USER + 1, i, 0));
    EXPECT_TRUE(posted.empty()) << "a post only queues";
    // Only now does a loop run and deliver the queue. The values 1 to 200 must come out in the
    // order they were posted.
    spinUntil([&] { return posted.size() == 200; });
    ASSERT_EQ(posted.size(), 200u);
    for (WPARAM i = 0; i < 200; ++i) ASSERT_EQ(posted[i], i + 1);
    // WM_COPYDATA carries a pointer into the sender's memory, which is only good while the sender
    // waits, so it may be sent but not posted.
    EXPECT_FALSE(PostMessageW(w.handle(), WM_COPYDATA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
}

TEST(Window, SendToAWorkerThreadRunsThereAndCopyDataArrivesWhole) {
    std::atomic<DWORD> ranOn{0};
    WorkerWindow worker(QStringLiteral("worker"), [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        ranOn = GetWindowThreadProcessId(hwnd, nullptr);
        if (msg == WM_COPYDATA) {
            const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
            // Packs three facts into one number: dwData 7 gives 7000, cbData adds 6, and the third
            // byte 'c' adds 99, so 7105 proves that the struct and its buffer both arrived.
            return LRESULT(cds->dwData) * 1000 + LRESULT(cds->cbData) +
                   static_cast<const char*>(cds->lpData)[2];
        }
        return DefWindowProcW(hwnd, msg, w, l);
    });
    const QByteArray bytes("abcdef");
    COPYDATASTRUCT cds{7, DWORD(bytes.size()), bytes.constData()};
    EXPECT_EQ(SendMessageW(worker.hwnd(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)), 7000 + 6 + 'c');
    EXPECT_EQ(ranOn.load(), worker.threadId());
    // The temporary window is created on the test's thread, so its thread id stands for "here" and
    // must differ from the worker's.
    EXPECT_NE(ranOn.load(),
              GetWindowThreadProcessId(Window(QStringLiteral("x"), QStringLiteral("x")).handle(), nullptr));
}

TEST(Window, SendFromAWorkerRunsInsideAModalDialogsLoop) {
    Window target(QStringLiteral("#32770"), QStringLiteral("Run Now"));
    QDialog dialog;
    bool insideModal = false;
    target.setHandler([&](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg != WM_USER) return 0;
        // Written and read on the test's thread alone, since the handler runs on the thread that
        // owns `target`; a plain bool is enough.
        insideModal = QApplication::activeModalWidget() == &dialog;
        dialog.accept();
        return 77;
    });
    std::atomic<LRESULT> result{0};
    std::thread sender;
    // A zero timer fires only once a loop runs, here the one inside exec(), so the send cannot
    // start before the dialog is modal.
    QTimer::singleShot(0, &dialog, [&] {
        sender = std::thread([&] { result = SendMessageW(target.handle(), WM_USER, 0, 0); });
    });
    QTimer::singleShot(20000, &dialog, &QDialog::reject);  // bounds a failure
    dialog.setModal(true);
    const int code = dialog.exec();
    sender.join();
    EXPECT_EQ(code, int(QDialog::Accepted));
    EXPECT_TRUE(insideModal);
    EXPECT_EQ(result.load(), 77);
}

TEST(Window, ThreadsSendingToEachOtherDoNotLockUp) {
    Window mine(QStringLiteral("#32770"), QStringLiteral("gui"));
    mine.setHandler(
        [](HWND, UINT msg, WPARAM w, LPARAM) -> LRESULT { return msg == WM_USER + 5 ? LRESULT(w) * 2 : 0; });
    const HWND mineHwnd = mine.handle();
    WorkerWindow worker(QStringLiteral("worker"), [&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        // The test's thread is blocked in its own send at this moment and must still answer this
        // one. The value 20 comes back doubled as 40, and the added 1 makes 41.
        if (msg == WM_USER + 4)
            return SendMessageW(mineHwnd, WM_USER + 5, w, 0) + 1;  // back to the blocked sender
        return DefWindowProcW(hwnd, msg, w, l);
    });
    EXPECT_EQ(SendMessageW(worker.hwnd(), WM_USER + 4, 20, 0), 41);
}

TEST(Window, SendToAWindowDestroyedBeforeItsThreadAnsweredGivesZero) {
    std::promise<HWND> created;
    std::promise<void> release;
    std::thread owner([&] {
        Window w(QStringLiteral("Worker"), QStringLiteral("short-lived"));
        // Returning 9 makes the two outcomes distinguishable: a 0 at the sender means that this
        // handler never answered.
        w.setHandler([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 9; });
        created.set_value(w.handle());
        release.get_future().wait();  // no loop runs: the send waits in the queue
    });
    const HWND hwnd = created.get_future().get();
    std::thread releaser([&] {
        // The pause gives the send below time to be queued before the owner leaves its scope and
        // destroys the window.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.set_value();
    });
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
    releaser.join();
    owner.join();
}

TEST(Window, TimersTickPerWindowAndIdUntilKilled) {
    Window w(QStringLiteral("#32770"), QStringLiteral("timers"));
    std::map<WPARAM, int> ticks;
    w.setHandler([&](HWND hwnd, UINT msg, WPARAM id, LPARAM) -> LRESULT {
        if (msg != WM_TIMER) return 0;
        // On the third tick the timer kills itself from inside its own handler; timer 2 goes on.
        if (++ticks[id] == 3 && id == 0xE12B) KillTimer(hwnd, id);
        return 0;
    });
    ASSERT_EQ(SetTimer(w.handle(), 0xE12B, 5), ULONG_PTR(0xE12B));
    ASSERT_EQ(SetTimer(w.handle(), 2, 5), ULONG_PTR(2));
    // Both timers have the same interval, so waiting for six ticks of timer 2 gives a timer that
    // was not really killed time to tick a fourth time.
    spinUntil([&] { return ticks[0xE12B] >= 3 && ticks[2] >= 6; });
    EXPECT_EQ(ticks[0xE12B], 3) << "a killed timer stops";
    EXPECT_GE(ticks[2], 6);
    EXPECT_FALSE(KillTimer(w.handle(), 0xE12B));
    EXPECT_EQ(GetLastError(), ERROR_TIMER_NOT_FOUND);

    // Starts at 1 so that the 0 checked below can only have come from SetTimer.
    std::atomic<ULONG_PTR> fromOther{1};
    std::thread([&] { fromOther = SetTimer(w.handle(), 3, 5); }).join();
    EXPECT_EQ(fromOther.load(), ULONG_PTR(0)) << "only the owning thread sets a window's timers";
}

TEST(Window, CloseEndsTheLoopWaitingForTheWindowAndQuitEndsAnyLoop) {
    Window w(QStringLiteral("#32770"), QStringLiteral("closing"));
    const HWND hwnd = w.handle();
    bool destroyed = false;
    w.setHandler([&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_DESTROY) destroyed = true;
        // The default procedure answers WM_CLOSE by destroying the window, which brings WM_DESTROY
        // back through this same handler.
        return DefWindowProcW(h, msg, wp, lp);
    });
    // Posted before the loop starts; the message waits in the queue until RunMessageLoop takes it.
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    EXPECT_EQ(RunMessageLoop(hwnd), 0);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(w.handle(), 0);
    EXPECT_FALSE(IsWindow(hwnd));

    Window q(QStringLiteral("#32770"), QStringLiteral("quitting"));
    q.setHandler([](HWND, UINT msg, WPARAM, LPARAM) -> LRESULT {
        if (msg == WM_USER) PostQuitMessage(12);
        return 0;
    });
    PostMessageW(q.handle(), WM_USER, 0, 0);
    // Without a window to wait for, the loop ends on the quit message and returns its code, 12,
    // leaving the window alive.
    EXPECT_EQ(RunMessageLoop(), 12);
    EXPECT_TRUE(IsWindow(q.handle()));
}
