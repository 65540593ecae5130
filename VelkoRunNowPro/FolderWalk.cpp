/*
 * Walks a list of folders message by message and reports the progress in a summary grid. All rows
 * are created first, then one session serves the whole run: for each entry the store is opened,
 * then the folder, and each message goes to the caller's callback. A folder that cannot be opened
 * is marked as failed and the walk moves on. The abort flag is checked before each folder and each
 * message, so a message already begun is finished. The completion message is posted last, also
 * after an abort or a failed logon.
 */
#include "VelkoRunNowPro/FolderWalk.h"

#include "VelkoRunNowPro/ProgressDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/engine/FolderPathLevels.h"
#include "common/engine/FolderRun.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/com/Com.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/ui/Grid.h"
#include "platform/win/Window.h"

using namespace platform::redemption;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::ui::CBCGPGridRow;

namespace {

void SetCell(CBCGPGridRow* row, int cell, const Variant& value) {
    if (!row) return;
    if (platform::ui::CBCGPGridItem* item = row->GetItem(cell)) item->SetValue(value);
}

// The grid cells themselves hold the running numbers, so this reads back what SetCell or
// SetProgress wrote. A missing row or cell reads as 0.
int CellInt(CBCGPGridRow* row, int cell) {
    platform::ui::CBCGPGridItem* item = row ? row->GetItem(cell) : nullptr;
    return item ? item->GetValue().toI4() : 0;
}

void SetProgress(CBCGPGridRow* row, int value) {
    if (row) platform::ui::SetGridItemInt(row->GetItem(3), value);
}

// Only the value 1 stops the walk; without a flag it cannot be aborted.
bool Aborted(const ST_FOLDER_WALK& walk) { return walk.abortFlag && walk.abortFlag->load() == 1; }

}  // namespace

// Tries the entry identifier first and walks the path by names only if that gave no folder. An
// empty result means neither way worked.
DispatchRef OpenChosenFolder(COrbanelOutlookFile& session, const QString& folderPart,
                             const QString& folderEntryId) {
    DispatchRef folder;
    QString id = folderEntryId;
    // Without a path the engine's opening goes by the identifier alone and makes nothing.
    if (!id.isEmpty()) session.OpenFolder(QString(), folder, QString(), id);
    if (folder || CountPathLevels(folderPart) == 0) return folder;
    try {
        DispatchRef collection;
        DispatchRef root;
        session.currentStore.getProperty(DISPID_STORE_ROOTFOLDER, root);
        root.getProperty(DISPID_FOLDER_FOLDERS, collection);
        // FindChildFolder reports its find through currentFolder, so a folder left from earlier
        // must not be mistaken for one. Each call returns the collection that the next level is
        // searched in: a path of two levels takes two lookups, and an empty currentFolder after
        // either ends the walk.
        session.currentFolder.release();
        for (int n = 0; n < CountPathLevels(folderPart); ++n) {
            collection = session.FindChildFolder(GetPathLevel(folderPart, n), collection);
            if (!session.currentFolder) return {};
        }
        return session.currentFolder;
    } catch (const ComError&) {
        return {};  // a path that cannot be walked opens nothing
    }
}

void RunFolderWalk(ST_FOLDER_WALK& walk) {
    // Declared before the session so that COM stays initialized on this thread until the session
    // and all its objects are gone.
    platform::com::CoInitializer com;
    platform::ui::CBCGPGridCtrl* summary = walk.summaryGrid;
    const int count = walk.folders ? int(walk.folders->size()) : 0;
    if (summary) {
        // Row k - 1 belongs to folder k - 1, and the walk below finds its row by that index, so
        // the grid has to be empty at the start and keep its order. Filling it before the logon
        // shows every folder as waiting even if the logon fails.
        for (int k = 1; k <= count; ++k) {
            auto row = summary->CreateRow(summary->GetColumnCount());
            row->GetItem(0)->SetValue(Variant::fromI4(k));
            row->GetItem(1)->SetValue(Variant::fromString((*walk.folders)[k - 1].GetFolderPath()));
            row->GetItem(2)->SetValue(Variant::fromString(kStatusWaiting));
            row->ReplaceItem(3, std::make_unique<platform::ui::CProgressItem>());
            const int index = summary->AddRow(std::move(row), true);
            // The counter of changed messages starts at 0 here and is later raised by reading this
            // cell back.
            if (CBCGPGridRow* added = summary->GetRow(index)) SetCell(added, 4, Variant::fromI4(0));
            summary->AdjustLayout();
        }
    }

    auto session = std::make_unique<COrbanelOutlookFile>();
    QString error;
    bool loggedOn = false;
    try {
        loggedOn = session->Logon(error);
    } catch (const ComError&) {
        loggedOn = false;  // counted as a failed logon: every row keeps "Waiting..."
    }
    if (loggedOn) {
        if (walk.listPosition) *walk.listPosition = 0;
        for (int i = 0; i < count && !Aborted(walk); ++i) {
            CBCGPGridRow* row = summary ? summary->GetRow(i) : nullptr;
            SetCell(row, 2, Variant::fromString(kStatusProcessing));
            ST_SELECTED_STORE_PATH_DEAILS& entry = (*walk.folders)[i];
            // Counts from 1: during the second of three folders it is 2, and 0 means that none has
            // begun.
            if (walk.listPosition) *walk.listPosition = std::size_t(i) + 1;
            const QString path = entry.GetFolderPath();
            const QString storeId = entry.GetStoreEntryID();
            const QString folderId = entry.GetFolderEntryID();
            const QString folderPart = GetFolderPartOfPath(path);
            if (!session->OpenStore(storeId, GetStorePartOfPath(path), QString())) {
                SetCell(row, 2, Variant::fromString(kStatusFailed));
                continue;
            }
            session->SetCurrentFolderPath(folderPart);
            const DispatchRef folder = OpenChosenFolder(*session, folderPart, folderId);
            if (!folder) {
                SetCell(row, 2, Variant::fromString(kStatusFailed));
                continue;
            }
            try {
                // Leading backslashes are dropped, so \\Store\Inbox becomes Store\Inbox. An empty
                // answer leaves the chosen path set above in force.
                QString own = CRdoDispatch::GetFolderPath(folder);
                while (own.startsWith(QLatin1Char('\\'))) own.remove(0, 1);
                if (!own.isEmpty()) session->SetCurrentFolderPath(own);
            } catch (const ComError&) {
                // The details rows keep the chosen path.
            }
            DispatchRef items;
            std::int32_t n = 0;
            try {
                folder.getProperty(DISPID_FOLDER_ITEMS, items);
                items.getProperty(DISPID_ITEMS_COUNT, n);
            } catch (const ComError&) {
                n = 0;  // a folder whose items cannot be had counts as empty
            }
            SetCell(row, 2, Variant::fromString(QString::number(n) + QStringLiteral(" Message Found")));
            // Items are numbered from 1. With n at 0 the body never runs, which also keeps the
            // division by n below from ever seeing zero.
            for (std::int32_t m = 1; m <= n && !Aborted(walk); ++m) {
                DispatchRef message;
                try {
                    Variant got;
                    items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(m)}, got);
                    message = got.toDispatch();
                } catch (const ComError&) {
                    message.release();  // that number changes nothing; its progress is still shown
                }
                const std::int32_t done = message && walk.perMessage ? walk.perMessage(*session, message) : 0;
                SetCell(row, 2,
                        Variant::fromString(QString::number(m) + QStringLiteral(" of ") + QString::number(n) +
                                            QStringLiteral(" Message Process")));
                // Only a result of exactly 1 counts as a changed message.
                if (done == 1) SetCell(row, 4, Variant::fromI4(CellInt(row, 4) + 1));
                // The 64-bit product cannot overflow for large folders. With n = 3 the bar goes to
                // 33 and 66; the 100 of the last message is left to the line after the loop. With
                // n = 250 the first two messages give 0 and write nothing, and the third gives 1.
                const int p = int((100LL * m) / n);
                const int current = CellInt(row, 3);
                if (current < 100 && p < 100 && p > current) SetProgress(row, p);
            }
            // Also fills the bar of an empty folder, for which the loop never ran.
            SetProgress(row, 100);
            try {
                folder.call(DISPID_FOLDER_SAVE, InvokeKind::Method);
            } catch (const ComError&) {
                // The folder's own save is a courtesy; each message was saved on its own.
            }
            if (Aborted(walk)) break;
        }
    }
    try {
        session->Logoff();
    } catch (const ComError&) {
        // A session that cannot log off is let go all the same.
    }
    // The session is destroyed before the post, so whoever gets the message finds it closed.
    // Posting does not wait for the window, and the walk's data is not used after it.
    session.reset();
    if (walk.notifyWindow != 0) platform::win::PostMessageW(walk.notifyWindow, WM_APP_WORK_DONE, 0, 0);
}
