// The folder loop of the restore and link-update workers: one summary row per chosen folder,
// one logon for the whole run, and every message of each folder handed to the worker's own
// operation, with the row's status, progress and count kept up to date.
#pragma once

#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "common/rules/RuleRecord.h"
#include "platform/com/Dispatch.h"
#include "platform/win/WinTypes.h"

class COrbanelOutlookFile;
namespace platform::ui {
class CBCGPGridCtrl;
}

struct ST_FOLDER_WALK {
    platform::ui::CBCGPGridCtrl* summaryGrid = nullptr;
    SourceFolderList* folders = nullptr;
    std::size_t* listPosition = nullptr;
    const std::atomic<std::int32_t>* abortFlag = nullptr;
    platform::win::HWND notifyWindow = 0;
    // 1 when the message counts as done; runs on the worker's thread in its session.
    std::function<std::int32_t(COrbanelOutlookFile& session, const platform::com::DispatchRef& message)>
        perMessage;
};

// Runs the whole walk on the calling thread and posts WM_APP_WORK_DONE to the window to notify
// as its last act (also after a failed logon, which leaves every row "Waiting...").
void RunFolderWalk(ST_FOLDER_WALK& walk);

// Opens a chosen folder of the session's current store: by its entry identifier, else by its
// path below the store ("Inbox\Projects\"). Unlike a rule's run, a missing folder is never
// made: a restore or a link update of a folder that is gone has nothing to do.
platform::com::DispatchRef OpenChosenFolder(COrbanelOutlookFile& session, const QString& folderPart,
                                            const QString& folderEntryId);
