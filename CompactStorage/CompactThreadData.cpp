/*
 * Runs the compaction away from the window thread by driving the mail provider's own windows.
 * CompactStore blocks while the settings window is open, so a finder thread started beforehand
 * hides that window, presses its button and closes it, which lets the call return. g_nStopFlag
 * tells the polling threads to give up, while m_nAbort carries the user's stop to the worker.
 * Results reach the progress window as posted messages.
 */
#include "CompactStorage/CompactThreadData.h"

#include <chrono>
#include <thread>

#include "CompactStorage/MAPIEngine.h"
#include "CompactStorage/SCProgressDlg.h"
#include "common/control/ControlProtocol.h"
#include "platform/mapi/Mapi.h"
#include "platform/win/Window.h"

using namespace platform::win;

std::atomic<std::int32_t> g_nStopFlag{1};

namespace {

void Post(HWND window, UINT message, WPARAM wParam) { PostMessageW(window, message, wParam, 0); }

}  // namespace

// The list owns its elements through unique_ptr, so each store is copied one by one; the worker
// then never touches the dialog's objects.
void CCompactThreadData::SetStores(const CStoreList& stores) {
    m_stores.clear();
    for (const auto& store : stores) m_stores.push_back(std::make_unique<CStoreData>(*store));
}

void CompactStoresThreadProc(std::shared_ptr<CCompactThreadData> data) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_nStopFlag = 0;
    auto engine = std::make_unique<CMAPIEngine>();
    const HWND window = data->m_hProgressWindow;
    for (const auto& store : data->m_stores) {
        g_nStopFlag = data->m_nAbort.load();
        // The stop is looked at before each store, so one confirmed late in a compaction still
        // keeps the next store from starting.
        if (data->m_nAbort == 1) {
            Post(window, WM_APP_STORE_STATUS, COMPACT_STATUS_CANCELLED);
            break;
        }
        if (store->m_nSelected != 1) continue;
        Post(window, WM_APP_STORE_STATUS, COMPACT_STATUS_PROCESSING);
        g_nStopFlag = 0;
        // Must run before CompactStore, which does not return until the window this thread looks
        // for has closed.
        std::thread finder(FindPstSettingsDialogThreadProc);
        const std::int32_t result = engine->CompactStore(*store);
        // Releases a finder that never saw a window, for example after an early failure; without
        // it the join would wait forever.
        g_nStopFlag = 1;
        // A finder still looking would drive the next store's window as well.
        finder.join();
        if (result == platform::mapi::MAPI_E_USER_CANCEL) {
            // A stopped compaction is no success: this store and those after it are cancelled.
            Post(window, WM_APP_STORE_STATUS, COMPACT_STATUS_CANCELLED);
            break;
        }
        // Any other non-zero result marks only this store as failed, and the loop goes on.
        Post(window, WM_APP_STORE_STATUS, result == 0 ? COMPACT_STATUS_SUCCESS : COMPACT_STATUS_FAILED);
    }
    g_nStopFlag = 1;
    Post(window, WM_APP_WORK_DONE, 0);
    engine.reset();
}

void FindPstSettingsDialogThreadProc() {
    HWND dialog = 0;
    while ((dialog = FindWindowW({}, platform::mapi::CAPTION_PST_SETTINGS)) == 0) {
        if (g_nStopFlag == 1) return;
        std::this_thread::yield();
    }
    if (g_nStopFlag != 1) {
        ShowWindow(dialog, SW_HIDE);
        // Returns only after the compaction: the click is sent.
        EnumChildWindows(dialog, ClickCompactNowButtonProc);
    }
    // Ends the worker's configuration call.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
}

bool ClickCompactNowButtonProc(HWND child) {
    if (GetClassNameW(child) != QLatin1String("Button")) return true;
    if (GetWindowTextW(child) != platform::mapi::CAPTION_PST_COMPACT_BUTTON) return true;
    // Started before the click because SendMessageW blocks until the button's handler returns, and
    // the progress window has to be hidden in the meantime.
    std::thread(HideCompactProgressThreadProc).detach();
    SendMessageW(child, BM_CLICK, 0, 0);
    return true;
}

void HideCompactProgressThreadProc() {
    HWND progress = 0;
    while ((progress = FindWindowW({}, platform::mapi::CAPTION_PST_COMPACT_PROGRESS)) == 0) {
        if (g_nStopFlag == 1) return;
        std::this_thread::yield();
    }
    if (g_nStopFlag != 1) ShowWindow(progress, SW_HIDE);
}
