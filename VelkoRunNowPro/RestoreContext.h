// What the restore window and its worker share: the grids, the restore kind, the folders to
// restore and the stop request.
#pragma once

#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/rules/RuleRecord.h"
#include "platform/win/WinTypes.h"

namespace platform::ui {
class CBCGPGridCtrl;
}

struct ST_RESTORE_CONTEXT {
    platform::ui::CBCGPGridCtrl* summaryGrid = nullptr;  // not owned
    platform::ui::CBCGPGridCtrl* detailsGrid = nullptr;  // not owned
    std::int32_t restoreKind = 0;          // RESTORE_DELETED_ATTACHMENTS or RESTORE_FROM_SHORTCUTS
    std::size_t listPosition = 0;          // the next entry of the folder list
    platform::win::HWND notifyWindow = 0;  // receives WM_APP_WORK_DONE; 0 none
    // Written once (0 to 1) by the window's thread and read by the worker without a lock.
    std::atomic<std::int32_t> abortFlag{0};
    SourceFolderList folderList;
    // Description texts found in the folders that this suite did not make; left as they are.
    std::atomic<int> foreignAttachments{0};

    // Appends a copy of each entry, both identifiers without trailing white space (trimmed in
    // the source too), the store stamp left empty.
    void CopyFolderEntries(SourceFolderList* source);
    // Appends every entry's folder path; the number of entries.
    int ListFolderPaths(QStringList& paths) const;
    void RequestAbort() { abortFlag.store(1); }
    bool IsAbortRequested() const { return abortFlag.load() == 1; }
};
