// What the progress window shares with its compaction worker and the window-finding threads,
// and the threads themselves.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "CompactStorage/StoreData.h"
#include "platform/win/WinTypes.h"

// Owned by the progress window and shared with its worker (which may still be ending when the
// window goes).
class CCompactThreadData {
public:
    virtual ~CCompactThreadData() = default;

    // A copy of every store of the list, selected or not.
    void SetStores(const CStoreList& stores);

    platform::win::HWND m_hProgressWindow = 0;
    // 1 once the user confirmed Stop; written by the window thread only.
    std::atomic<std::int32_t> m_nAbort{0};
    CStoreList m_stores;
};

// 0 while a store's configuration window is being driven, 1 otherwise; written by the worker
// only, read by the window-finding threads.
extern std::atomic<std::int32_t> g_nStopFlag;

// The worker: compacts the selected stores one after the other, posting WM_APP_STORE_STATUS to
// the progress window for each, and WM_APP_WORK_DONE as its last action.
void CompactStoresThreadProc(std::shared_ptr<CCompactThreadData> data);
// Finds the provider's settings window, hides it, presses its compact button and closes it.
void FindPstSettingsDialogThreadProc();
// Finds the provider's compaction progress window and hides it.
void HideCompactProgressThreadProc();
// For each child of the settings window: presses the button "&Compact Now"; always goes on.
bool ClickCompactNowButtonProc(platform::win::HWND child);
