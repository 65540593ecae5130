/*
 * Checks that dialogs can be reached through the win message calls by handle, by caption and by
 * parent. Worker threads post and send messages while the test's own thread turns the Qt event
 * loop, in a bounded pump or inside DoModal, because a sent message is answered only when that
 * loop runs its handler. Captions carry a fresh UUID, so a lookup by title cannot hit another
 * run's window.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <thread>

#include "platform/ui/Dialog.h"
#include "platform/ui/PropertySheet.h"
#include "platform/win/Window.h"

using namespace platform::ui;
namespace win = platform::win;

namespace {

constexpr unsigned WM_APP_NOTICE = WM_USER + 7;

class NoticeDialog : public Dialog {
public:
    NoticeDialog() {
        // Returns 42 so that the sender can tell the handler's own result from a default one.
        onMessage(WM_APP_NOTICE, [this](WPARAM w, LPARAM l) {
            notices.push_back({w, l});
            // Overwritten by each notice, so after the run it speaks for the last one, the sent
            // message.
            onGuiThread = QThread::currentThread() == qApp->thread();
            return LRESULT(42);
        });
        onMessage(win::WM_COPYDATA, [this](WPARAM, LPARAM l) {
            const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(l);
            // Makes a deep copy, because the sender's buffer lives on the worker's stack and may
            // be gone once the handler has returned.
            copied = QByteArray(static_cast<const char*>(cds->lpData), int(cds->cbData));
            copiedKind = cds->dwData;
            return LRESULT(2050);
        });
    }
    std::vector<std::pair<WPARAM, LPARAM>> notices;
    bool onGuiThread = false;
    QByteArray copied;
    win::ULONG_PTR copiedKind = 0;
};

// Runs the GUI loop until done or a bound passes.
void pumpUntil(const std::atomic<bool>& done) {
    // Returns the same way whether done was set or ten seconds passed, so the caller has to check
    // the results itself.
    QElapsedTimer bound;
    bound.start();
    while (!done && bound.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(WindowRegistration, MessagesFromAWorkerReachTheDialogOnTheGuiThread) {
    NoticeDialog dlg;
    const QString caption = QStringLiteral("Tavrin test %1").arg(QUuid::createUuid().toString());
    dlg.setWindowTitle(caption);
    // A title alone makes no window; the handle exists only after Create().
    EXPECT_EQ(dlg.GetSafeHwnd(), 0);
    dlg.Create();
    const win::HWND hwnd = dlg.GetSafeHwnd();
    ASSERT_NE(hwnd, 0);
    EXPECT_EQ(win::FindWindowW(QString(), caption), hwnd);

    std::atomic<bool> done{false};
    LRESULT sent = 0, copied = 0;
    std::thread worker([&] {
        // The post returns at once while the send waits for its result; the checks below rely on
        // the posted (1, 2) arriving before the sent (3, 4).
        win::PostMessageW(hwnd, WM_APP_NOTICE, 1, 2);
        sent = win::SendMessageW(hwnd, WM_APP_NOTICE, 3, 4);
        const QByteArray data("request");
        win::COPYDATASTRUCT cds{1, win::DWORD(data.size()), data.constData()};
        copied = win::SendMessageW(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        done = true;
    });
    // Pumping has to come before join(): a blocked GUI thread could not answer the worker's sends,
    // and both threads would wait for each other.
    pumpUntil(done);
    worker.join();
    ASSERT_EQ(dlg.notices.size(), 2u);
    EXPECT_EQ(dlg.notices[0], std::make_pair(WPARAM(1), LPARAM(2)));
    EXPECT_EQ(sent, 42);
    EXPECT_TRUE(dlg.onGuiThread);
    EXPECT_EQ(copied, 2050);
    EXPECT_EQ(dlg.copied, "request");
    EXPECT_EQ(dlg.copiedKind, 1u);

    // The caption follows the window's title, and visibility is reported.
    dlg.setWindowTitle(caption + QStringLiteral(" 2"));
    EXPECT_EQ(win::FindWindowW(QString(), caption + QStringLiteral(" 2")), hwnd);
    EXPECT_FALSE(win::IsWindowVisible(hwnd));
    dlg.show();
    EXPECT_TRUE(win::IsWindowVisible(hwnd));
}

TEST(WindowRegistration, AClosePostedToAModalDialogCancelsIt) {
    NoticeDialog dlg;
    dlg.setWindowTitle(QStringLiteral("Close me %1").arg(QUuid::createUuid().toString()));
    // The close is only posted, so the script turns the loop itself until the dialog has ended or
    // the bound passes.
    ScriptedModalRuns runs({[](Dialog& d) {
        win::PostMessageW(d.GetSafeHwnd(), win::WM_CLOSE, 0, 0);
        QElapsedTimer bound;
        bound.start();
        while (!d.ended() && bound.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }});
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
}

TEST(WindowRegistration, HiddenMainDialogTakesTimersAndCopyDataUntilItEnds) {
    struct Main : HiddenDialog {
        Main() {
            onMessage(win::WM_COPYDATA, [this](WPARAM, LPARAM) {
                ++requests;
                return LRESULT(1);
            });
        }
        void OnTimer(unsigned id) override {
            ++ticks;
            // The first tick is only counted. The second stops the timer before the thread starts,
            // which holds ticks at 2 however long the close takes.
            if (ticks == 2) {
                KillTimer(id);
                // Copies the handle instead of using the dialog, since a detached thread may
                // outlive it.
                std::thread([hwnd = GetSafeHwnd()] {
                    const char byte = 0;
                    win::COPYDATASTRUCT cds{0, 1, &byte};
                    // The send returns only after the request is handled, so the close posted next
                    // cannot overtake it and requests reaches 1.
                    win::SendMessageW(hwnd, win::WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
                    win::PostMessageW(hwnd, win::WM_CLOSE, 0, 0);
                }).detach();
            }
        }
        int ticks = 0;
        int requests = 0;
    } main;
    main.setWindowTitle(QStringLiteral("Tavrin hidden %1").arg(QUuid::createUuid().toString()));
    // Queued with no delay, so the timer is set once the loop inside DoModal turns.
    QTimer::singleShot(0, &main, [&] { main.SetTimer(1, 5); });
    // Ends a stuck run with IDABORT, which differs from the expected IDCANCEL and so fails the
    // test instead of hanging it.
    QTimer::singleShot(10000, &main, [&] { main.EndDialog(IDABORT); });
    EXPECT_EQ(main.DoModal(), IDCANCEL);
    EXPECT_EQ(main.ticks, 2);
    EXPECT_EQ(main.requests, 1);
    EXPECT_FALSE(win::IsWindowVisible(main.GetSafeHwnd()));
}

TEST(WindowRegistration, PagesAreChildWindowsOfTheirSheet) {
    PropertyPage page(132);
    PropertySheet sheet(QStringLiteral("Wizard %1").arg(QUuid::createUuid().toString()));
    sheet.m_psh.dwFlags = PSH_WIZARD;
    sheet.AddPage(&page);
    sheet.Create();
    ASSERT_NE(page.GetSafeHwnd(), 0);
    EXPECT_EQ(win::GetParent(page.GetSafeHwnd()), sheet.GetSafeHwnd());
    EXPECT_EQ(win::GetParent(sheet.GetSafeHwnd()), 0);
}

namespace both {
using namespace platform::ui;
using namespace platform::win;
// Code of the windows uses both layers at once: the shared names must mean one thing.
constexpr UINT kNotice = WM_USER + 1;
// WM_USER is 0x400, so kNotice is 0x401. Unqualified names would be ambiguous here if the two
// namespaces declared different entities for them.
static_assert(kNotice == 0x401 && WM_TIMER == 0x113 && WM_CLOSE == 0x10);
inline LRESULT echo(WPARAM w, LPARAM l) { return LRESULT(w) + l; }
}  // namespace both

TEST(WindowRegistration, BothLayersCanBeUsedTogether) { EXPECT_EQ(both::echo(2, 3), 5); }
