// What the Update Link window and its worker share: the grids, the folders whose messages are
// re-pointed, where the saved attachments used to lie and where they lie now, and the stop
// request.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "common/rules/RuleRecord.h"
#include "platform/win/WinTypes.h"

namespace platform::ui {
class CBCGPGridCtrl;
}

struct ST_UPDATE_LINK_CONTEXT {
    platform::ui::CBCGPGridCtrl* summaryGrid = nullptr;  // not owned
    platform::ui::CBCGPGridCtrl* detailsGrid = nullptr;  // not owned
    std::size_t listPosition = 0;                        // the next folder entry
    platform::win::HWND notifyWindow = 0;                // receives WM_APP_WORK_DONE; 0 none
    // Written once (0 to 1) by the window's thread and read by the worker without a lock.
    std::atomic<std::int32_t> abortFlag{0};
    SourceFolderList folderEntries;
    // Description texts found in the folders that this suite did not make; left as they are.
    std::atomic<int> foreignAttachments{0};

    void SetOldPath(const QString& path) { m_oldPath = path; }
    void SetNewPath(const QString& path) { m_newPath = path; }
    QString GetOldPath() const { return m_oldPath; }
    QString GetNewPath() const { return m_newPath; }
    // Appends a copy of each entry: folder path and both identifiers without trailing blanks.
    void CopyFolderEntries(const SourceFolderList& source);
    // Appends every entry's folder path; the number of entries.
    int ListFolderPaths(QStringList& paths) const;
    void RequestAbort() { abortFlag.store(1); }
    bool IsAbortRequested() const { return abortFlag.load() == 1; }

private:
    QString m_oldPath;
    QString m_newPath;
};
