/*
 * Drives the personal-folders configuration window from outside, as a user would. configure() runs
 * ConfigureMsgService on a thread of its own, where the window's message loop blocks, while the
 * test finds the window by its caption and sends it clicks and closes. The compaction step hook
 * lets a test look at a running compaction or hold it. Once the window is up, the result arrives
 * only after it was closed; tests then compare that code and the number of message files left.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <atomic>
#include <future>
#include <thread>

#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/mapi/Mapi.h"
#include "platform/win/Window.h"

using namespace platform::mapi;
using namespace platform::win;
using platform::mailstore::Profile;
using platform::mailstore::testing::FixtureMessage;
using platform::mailstore::testing::StoreFixture;

namespace {

// Store name, then folder path. The fixture below gives its store no name, so this relies on
// Personal Folders being the default one.
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");

// Waits, handling this thread's events, until the condition holds; false at the deadline.
bool waitFor(const std::function<bool()>& condition, int ms = 20000) {
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // wait of 0 ms.
    QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::yield();
    }
    return true;
}

// Returns 0 when there is no such button. A dialog found by its caption already has it, since the
// provider sets the caption after making the button.
HWND compactButton(HWND dialog) {
    HWND found = 0;
    EnumChildWindows(dialog, [&](HWND child) {
        if (GetClassNameW(child) == QLatin1String("Button") &&
            GetWindowTextW(child) == CAPTION_PST_COMPACT_BUTTON)
            found = child;
        // Returning false ends the enumeration, so the first match is kept.
        return found == 0;
    });
    return found;
}

// Three messages in the Inbox, two of them flagged deleted.
class PstProvider : public ::testing::Test {
protected:
    PstProvider()
        : fx({{.folders = {{.path = QStringLiteral("Inbox"),
                            .messages = {FixtureMessage{.subject = QStringLiteral("a")},
                                         FixtureMessage{.subject = QStringLiteral("b")},
                                         FixtureMessage{.subject = QStringLiteral("c")}}}}}}) {
        // The T appended to the file name is the deleted flag. Messages a and c get it and b does
        // not, so a full compaction takes the count from 3 to 1.
        for (int i : {0, 2}) {
            const QString file = fx.messageFile(Inbox, i);
            EXPECT_TRUE(QFile::rename(file, file + QLatin1Char('T')));
        }
        const QByteArray id =
            QByteArray::fromHex(fx.storeEntryId(QStringLiteral("Personal Folders")).toLatin1());
        std::copy(id.begin(), id.end(), uid.ab);
    }
    ~PstProvider() override { seams::Reset(); }

    // The configuration, on a thread of its own as the compaction tool runs it.
    std::future<HRESULT> configure(ULONG flags = SERVICE_UI_ALWAYS) {
        // The async policy forces a real thread; a deferred task would not start until get() and
        // no window would appear. MAPI is initialised inside because that counts per thread, and
        // uninitialised whichever step failed.
        return std::async(std::launch::async, [this, flags] {
            MAPIInitialize();
            std::unique_ptr<ProfileAdmin> profiles;
            std::unique_ptr<MsgServiceAdmin> admin;
            HRESULT hr = MAPIAdminProfiles(0, profiles);
            if (SUCCEEDED(hr)) hr = profiles->AdminServices("Tavrin", {}, 0, 0, admin);
            if (SUCCEEDED(hr)) hr = admin->ConfigureMsgService(uid, 0, flags);
            MAPIUninitialize();
            return hr;
        });
    }

    // Counts the messages flagged deleted as well, until a compaction removes them.
    int messagesLeft() const { return int(fx.folder(Inbox)->messageNames().size()); }

    StoreFixture fx;
    MAPIUID uid;
};

TEST_F(PstProvider, CompactNowCompactsTheStoreAndTheClosedWindowReportsFinished) {
    auto outcome = configure();
    HWND dialog = 0;
    // The window is made before it is shown.
    ASSERT_TRUE(waitFor([&] {
        dialog = FindWindowW({}, CAPTION_PST_SETTINGS);
        return dialog != 0 && IsWindowVisible(dialog);
    }));
    const HWND button = compactButton(dialog);
    ASSERT_NE(button, 0);
    // Atomic because the hook writes it on the configuration's thread while the test reads it on
    // its own.
    std::atomic<bool> progressSeen{false};
    seams::SetCompactionStepHook([&] { progressSeen = FindWindowW({}, CAPTION_PST_COMPACT_PROGRESS) != 0; });
    SendMessageW(button, BM_CLICK, 0, 0);  // returns when the compaction has ended
    EXPECT_TRUE(progressSeen);
    // The progress window lives in a block of the click handler that ends before the handler
    // returns, so it is already gone here. The settings window stays open and keeps the outcome
    // until it is closed.
    EXPECT_EQ(FindWindowW({}, CAPTION_PST_COMPACT_PROGRESS), 0);
    EXPECT_EQ(messagesLeft(), 1);
    ASSERT_TRUE(PostMessageW(dialog, WM_CLOSE, 0, 0));
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), S_OK);
    EXPECT_EQ(FindWindowW({}, CAPTION_PST_SETTINGS), 0);
}

// A close during the compaction stops it before its next removal, whichever window gets it.
TEST_F(PstProvider, ACloseDuringTheCompactionStopsItAndReportsStopped) {
    for (const QString& target : {CAPTION_PST_COMPACT_PROGRESS, CAPTION_PST_SETTINGS}) {
        SCOPED_TRACE(target.toStdString());
        const int before = messagesLeft();
        std::promise<void> reached, closed;
        std::shared_future<void> closedFuture = closed.get_future().share();
        std::atomic<int> steps{0};
        seams::SetCompactionStepHook([&, closedFuture] {
            // Only the first step holds the compaction; a promise can be set just once. Further
            // steps are merely counted.
            if (steps++ > 0) return;
            reached.set_value();
            closedFuture.wait_for(std::chrono::seconds(20));
        });
        auto outcome = configure();
        HWND dialog = 0;
        ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW({}, CAPTION_PST_SETTINGS)) != 0; }));
        // The click blocks its sender until the compaction ends, so it gets a thread of its own
        // and leaves this one free to post the close.
        auto click = std::async(std::launch::async,
                                [&] { return SendMessageW(compactButton(dialog), BM_CLICK, 0, 0); });
        ASSERT_EQ(reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // Posted before the hook is released: the provider handles events right after the hook,
        // finds the close there and stops at this first step.
        ASSERT_TRUE(PostMessageW(FindWindowW({}, target), WM_CLOSE, 0, 0));
        closed.set_value();
        ASSERT_EQ(click.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        // A close of the progress window only stops the compaction, so the settings window needs
        // its own. When the settings window got the close, the provider posts it again by itself
        // after the compaction.
        if (target == CAPTION_PST_COMPACT_PROGRESS) PostMessageW(dialog, WM_CLOSE, 0, 0);
        ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        EXPECT_EQ(outcome.get(), MAPI_E_USER_CANCEL);
        EXPECT_EQ(messagesLeft(), before);  // stopped before the first removal
        EXPECT_EQ(steps, 1);
        // The hook refers to variables of this round and must be gone before they are.
        seams::SetCompactionStepHook({});
    }
}

TEST_F(PstProvider, ClosedWithoutACompactionReportsCancelled) {
    auto outcome = configure();
    HWND dialog = 0;
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW({}, CAPTION_PST_SETTINGS)) != 0; }));
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), MAPI_E_USER_CANCEL);
    // A stopped compaction gives the same code as a plain close.
    EXPECT_EQ(messagesLeft(), 3);
}

TEST_F(PstProvider, AStoreThatCannotBeCompactedReportsADiskError) {
    // The folder's lock cannot be taken: a directory stands where the lock file belongs.
    const QString lock = fx.folder(Inbox)->directory() + QStringLiteral("/.tavrin/lock");
    // The file has to go first, because mkpath cannot make a directory where a file stands.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    auto outcome = configure();
    HWND dialog = 0;
    ASSERT_TRUE(waitFor([&] { return (dialog = FindWindowW({}, CAPTION_PST_SETTINGS)) != 0; }));
    // The failure does not show in the click: the provider turns the exception into a code and
    // returns it once the window is closed.
    SendMessageW(compactButton(dialog), BM_CLICK, 0, 0);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    ASSERT_EQ(outcome.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(outcome.get(), MAPI_E_DISK_ERROR);
}

TEST_F(PstProvider, OnlyPersonalFolderServicesHaveTheWindow) {
    // Nobody closes a window here, so get() returns only because none was opened.
    EXPECT_EQ(configure(0).get(), S_OK);  // no window asked for
    auto profile = Profile::load(fx.profilePath());
    profile->stores[0].personalFolders = false;
    ASSERT_TRUE(profile->save(fx.profilePath()));
    // The store is no longer a personal-folders one, so the call is refused although the flags ask
    // for the window.
    EXPECT_EQ(configure().get(), MAPI_E_NO_SUPPORT);
    EXPECT_EQ(FindWindowW({}, CAPTION_PST_SETTINGS), 0);
}

}  // namespace
