// The suite's one door to mail data: one session of the mail session library, its logon and
// logoff, the stores with their stamps, the store and folder tree and the address book. Every
// call reaches the session objects late-bound, by dispatch identifier; what the engine does with
// a store or folder once opened is the engine's (common/engine).
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "common/rules/RuleRecord.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/TreeItems.h"
#include "platform/win/WinTypes.h"

// The node records of a store and folder tree, one per tree item in insertion order.
using StoreTreeRecordList = std::vector<ST_TREE_STORE_PATH_DEAILS>;

class COutlookMailProcessor;
namespace platform::ui {
class CBCGPGridCtrl;
class CBCGPGridRow;
}  // namespace platform::ui

class COrbanelOutlookFile {
public:
    COrbanelOutlookFile();
    // Lets go of what the object holds; it does not log off, the owner calls Logoff first.
    virtual ~COrbanelOutlookFile();

    COrbanelOutlookFile(const COrbanelOutlookFile&) = delete;
    COrbanelOutlookFile& operator=(const COrbanelOutlookFile&) = delete;

    // Starts from a fresh session object and logs it on to the default profile. False with
    // `errorText` set to a one-line reason; on success `errorText` is untouched.
    bool Logon(QString& errorText);
    // Logs the session off when it reports itself logged on, then forgets it. Never fails.
    void Logoff();

    // The stamp of a store (created and saved into it when missing or already handed out in
    // this listing); empty when the stamp property cannot be reached.
    QString GetStoreStamp(const platform::com::DispatchRef& store);
    // Exact, case-sensitive search of the stamps handed out in the current listing.
    bool IsKnownStoreStamp(const QString& stamp) const;

    // Lists every store of the session as a top-level item of `tree` with its folders below,
    // each item's data being its own handle, and appends one record per item to `records`
    // when given. Logs on first when needed. False when the session could not be logged on or
    // the stores could not be counted; stores and folders that cannot be read are left out.
    bool FillStoreTree(platform::ui::TreeItems& tree, StoreTreeRecordList* records);
    // Adds the sub-folders of `folder` below `parentItem` (null: the top level), recursively.
    // `level` is 0 for the children of a store's root folder and 10 deeper down. False only
    // when the folder's sub-folders cannot be had. Raises platform::com::ComError when a
    // listed folder's path or identifiers cannot be read.
    bool AddSubFolders(const platform::com::DispatchRef& folder, platform::ui::HTREEITEM parentItem,
                       platform::ui::TreeItems* tree, StoreTreeRecordList* records, int level);

    // The folder class for a folder's default message class.
    static QString MessageClassToFolderClass(const QString& messageClass);
    // The index in the folder image list of a folder of that class and name.
    static int GetFolderImage(const QString& folderClass, const QString& folderName);

    // Opens the address book's selection dialog and appends the address of every picked entry
    // to `addresses`: 1 when the dialog gave a selection (possibly empty), 0 when the address
    // book, the dialog or any picked entry could not be read (then `addresses` is unchanged).
    int SelectAddresses(platform::win::HWND ownerWindow, QStringList& addresses);

    // ---- The engine's operations (built in common/engine) ------------------------------------
    // Opening a rule's stores and folders; they work on currentStore and currentFolder.

    // Makes the store of that entry identifier the current store (the store before it is
    // dropped first); true when a store is current afterwards. A run opens stores by their entry
    // identifier alone: the name and the stamp that callers pass are not used.
    bool OpenStore(const QString& storeEntryId, const QString& storeName = {},
                   const QString& storeStamp = {});
    // Opens a folder of the current store into `folder`: by its entry identifier, else by its
    // path below the store's root folder ("Inbox\Projects\"), creating missing levels as
    // folders of the message class's folder class, and then `folderEntryId` becomes the found
    // folder's identifier. 0 only when the identifier opened nothing and the path is empty;
    // otherwise 1, and `folder` tells whether a folder was opened.
    int OpenFolder(const QString& folderPath, platform::com::DispatchRef& folder, const QString& messageClass,
                   QString& folderEntryId);
    // Walks, creating where needed, the levels of `path` below `folders`; the last level's
    // folder becomes the current folder (empty when any level failed) and its sub-folder
    // collection is returned.
    platform::com::DispatchRef OpenFolderByPath(const QString& path, const QString& messageClass,
                                                const platform::com::DispatchRef& folders);
    // A member of the collection has exactly this name, letter case included.
    bool FolderNameExists(const QString& name, const platform::com::DispatchRef& folders);
    // The member of exactly this name becomes the current folder; its sub-folders are returned.
    // Without such a member the current folder is emptied and nothing is returned.
    platform::com::DispatchRef FindChildFolder(const QString& name,
                                               const platform::com::DispatchRef& folders);
    // Adds a member of this name and folder class, makes it the current folder and returns its
    // sub-folders; on failure the current folder is emptied and nothing is returned.
    platform::com::DispatchRef AddChildFolder(const QString& name, const QString& folderClass,
                                              const platform::com::DispatchRef& folders);

    // The folder run: applies the processor's current rule to every message of an opened folder,
    // writing progress into the summary row (cells 2, 3 and 4) and a details row per message
    // whose attachments were saved. Either grid argument may be null.
    static void ProcessFolder(COrbanelOutlookFile* session, const platform::com::DispatchRef& folder,
                              platform::ui::CBCGPGridCtrl* detailsGrid,
                              platform::ui::CBCGPGridRow* summaryRow);
    // The per-message gate: false when the run must stop; `result` gets message processing's
    // value, or 0 for a message passed over (it is left alone for an empty reference).
    static bool ProcessMessageIfEligible(COrbanelOutlookFile* session,
                                         const platform::com::DispatchRef& message, std::int32_t& result);
    // Appends number, folder path, sender, subject and received time of the message to the
    // grid; nothing when one of the reads fails.
    static void AddProcessedMessageRow(COrbanelOutlookFile* session, platform::ui::CBCGPGridCtrl* grid,
                                       const platform::com::DispatchRef& message);
    // Keeps the path without its trailing "" run.
    void SetCurrentFolderPath(const QString& path);
    // ---- end of the engine's operations -------------------------------------------------------

    // ---- The run-now program's restore and link update (built in VelkoRunNowPro) --------------
    // Each takes one message of the folder in work and saves it once, at its end; the details
    // row names the current folder path. `foreign` counts the description texts the suite did
    // not make, which are left as they are.

    // Puts back the attachments the message's rollback data records; the records that could
    // not be put back stay in it, and the message is marked "Processed Role Back". 1 when at
    // least one was put back.
    std::int32_t RestoreMessage(const platform::com::DispatchRef& message,
                                platform::ui::CBCGPGridCtrl* details);
    // Replaces the suite's links and descriptions by the files they name, and marks the message
    // "Processed Role Back". 1 when at least one was replaced.
    std::int32_t RestoreFromShortcuts(const platform::com::DispatchRef& message,
                                      platform::ui::CBCGPGridCtrl* details, int* foreign = nullptr);
    // The file one link or recorded description names: 1 with one entry appended to the lists
    // (the file to `paths`, and to `temporaryFiles` when extracted), else 0 with them unchanged.
    // `foreign` is set when the attachment is a description the suite did not make.
    std::int32_t ResolveShortcutAttachment(const platform::com::DispatchRef& attachment, QStringList& names,
                                           QStringList& contentIds, QStringList& paths,
                                           QStringList& temporaryFiles, bool* foreign = nullptr);
    // Re-points the suite's links and descriptions that lie under `oldPath` to `newPath` where
    // the file is found there. 1 when at least one was re-pointed.
    std::int32_t UpdateMessageLinks(const platform::com::DispatchRef& message, const QString& oldPath,
                                    const QString& newPath, platform::ui::CBCGPGridCtrl* details,
                                    int* foreign = nullptr);
    // 1 when the link or description was re-pointed.
    std::int32_t UpdateAttachmentLink(const platform::com::DispatchRef& attachment, const QString& oldPath,
                                      const QString& newPath, bool* foreign = nullptr);
    // ---- end of the run-now program's operations ----------------------------------------------

    platform::com::DispatchRef session;
    platform::com::DispatchRef currentStore;
    platform::com::DispatchRef currentFolder;
    // Set by the windows that open the address book; the session's own operations do not read it.
    platform::win::HWND ownerWindow = 0;
    // The stamps handed out since the current store listing began.
    QStringList stampsSeen;
    // The user's temporary folder, ending with "/"; empty when the system has none to give.
    QString tempFolder;
    QString currentFolderPath;
    // The processing context of the run; set by the caller before the first folder, not owned.
    COutlookMailProcessor* processor = nullptr;
    QString currentStoreStamp;
};
