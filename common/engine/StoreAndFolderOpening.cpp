// The engine's opening of a rule's stores and folders, operations of the session object.

#include "common/engine/FolderPathLevels.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/com/ComError.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// Runs a method and takes the object out of its result. A ComError passes through, so each use
// sits inside a try block of the calling operation.
DispatchRef callForObject(const DispatchRef& object, DISPID id, const std::vector<Variant>& args = {}) {
    Variant result;
    object.invoke(id, InvokeKind::Method, args, result);
    return result.toDispatch();
}

DispatchRef subFolders(const DispatchRef& folder) {
    DispatchRef folders;
    folder.getProperty(DISPID_FOLDER_FOLDERS, folders);
    return folders;
}

// The member of exactly this name; empty when there is none.
DispatchRef findMember(const QString& name, const DispatchRef& folders) {
    // The collection keeps the position between the two calls, so both must go to the same
    // reference; every search starts over at the first member. The name comparison counts letter
    // case.
    for (DispatchRef member = callForObject(folders, DISPID_FOLDERS_GETFIRST); member;
         member = callForObject(folders, DISPID_FOLDERS_GETNEXT)) {
        if (CRdoDispatch::GetString0(member) == name) return member;
    }
    return {};
}

}  // namespace

// Only the entry ID is used; the other two arguments are ignored. The previous store is released
// first, so after an empty ID or a failed call currentStore is empty and the result is false,
// never a store left from an earlier rule.
bool COrbanelOutlookFile::OpenStore(const QString& storeEntryId, const QString&, const QString&) {
    currentStore.release();
    if (!storeEntryId.isEmpty()) {
        try {
            currentStore =
                callForObject(session, DISPID_SESSION_GETSTOREFROMID,
                              {Variant::fromString(storeEntryId), Variant::fromI4(MAPI_BEST_ACCESS)});
        } catch (const ComError&) {
            currentStore.release();
        }
    }
    return bool(currentStore);
}

// Tries the entry ID first and walks the path only if that gives no folder. A result of 0 means
// there was neither a folder by ID nor a path to try; 1 does not promise an open folder, so the
// caller must test the reference as well.
int COrbanelOutlookFile::OpenFolder(const QString& folderPath, DispatchRef& folder,
                                    const QString& messageClass, QString& folderEntryId) {
    // A folder left in the caller's reference from an earlier call is never handed back.
    folder.release();
    if (!folderEntryId.isEmpty()) {
        try {
            folder = callForObject(currentStore, DISPID_STORE_GETFOLDERFROMID,
                                   {Variant::fromString(folderEntryId), Variant::fromI4(MAPI_BEST_ACCESS)});
        } catch (const ComError&) {
            folder.release();
        }
    }
    if (folder) return 1;
    if (folderPath.isEmpty()) return 0;
    // With no levels the walk below would leave currentFolder untouched, and a folder from an
    // earlier call would be handed out as this one.
    if (CountPathLevels(folderPath) == 0) return 1;
    try {
        DispatchRef root;
        currentStore.getProperty(DISPID_STORE_ROOTFOLDER, root);
        // The returned collection is dropped on purpose: the walk leaves the folder of the last
        // level in currentFolder, which is what is wanted here.
        OpenFolderByPath(folderPath, messageClass, subFolders(root));
        folder = currentFolder;
        // The ID goes back to the caller, so a later call with the same string can open the folder
        // without walking the path.
        if (folder) folderEntryId = CRdoDispatch::GetString9(folder);
    } catch (const ComError&) {
        // A path that cannot be walked leaves the folder unopened, which the caller tests.
    }
    return 1;
}

// Walks the path one level at a time, adding levels that are not there. For a path of two levels,
// the first is sought in the given collection and the second in the subfolders of the first. Each
// step also sets currentFolder, and the return value is the subfolder collection of the last
// level.
DispatchRef COrbanelOutlookFile::OpenFolderByPath(const QString& path, const QString& messageClass,
                                                  const DispatchRef& folders) {
    const QString folderClass = MessageClassToFolderClass(messageClass);
    DispatchRef collection = folders;
    const int levels = CountPathLevels(path);
    for (int n = 0; n < levels; ++n) {
        const QString name = GetPathLevel(path, n);
        collection = FolderNameExists(name, collection) ? FindChildFolder(name, collection)
                                                        : AddChildFolder(name, folderClass, collection);
    }
    return collection;
}

// A failed search counts as "not there", so OpenFolderByPath goes on to AddChildFolder.
bool COrbanelOutlookFile::FolderNameExists(const QString& name, const DispatchRef& folders) {
    try {
        return bool(findMember(name, folders));
    } catch (const ComError&) {
        return false;
    }
}

// Sets currentFolder as well as returning its subfolders. When nothing is found or a call fails,
// currentFolder ends up empty, so it never keeps the parent level.
DispatchRef COrbanelOutlookFile::FindChildFolder(const QString& name, const DispatchRef& folders) {
    try {
        currentFolder = findMember(name, folders);
        if (currentFolder) return subFolders(currentFolder);
    } catch (const ComError&) {
        currentFolder.release();
    }
    return {};
}

// Has the same effect on currentFolder as FindChildFolder, so the walk can use either one for a
// level.
DispatchRef COrbanelOutlookFile::AddChildFolder(const QString& name, const QString& folderClass,
                                                const DispatchRef& folders) {
    try {
        currentFolder = callForObject(folders, DISPID_FOLDERS_ADD,
                                      {Variant::fromString(name), Variant::fromString(folderClass)});
        return subFolders(currentFolder);
    } catch (const ComError&) {
        currentFolder.release();
    }
    return {};
}
