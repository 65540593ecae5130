/*
 * Opens a Redemption session with Outlook, lists its stores and folders as a tree with matching
 * records, and lets the user pick addresses. FillStoreTree logs on if needed, then takes one store
 * at a time, gives it an identifying stamp and hands its root to AddSubFolders, which walks the
 * folders recursively. The current store's stamp is kept in a member that the walk copies into the
 * records, so it must be set before the walk starts. Unreachable stores and folders are mostly
 * skipped, so that one bad store does not cost the others.
 */
#include "common/outlook/OrbanelOutlookFile.h"

#include <QUuid>

#include "common/outlook/RdoDispatch.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// Begins with a full stop because it is joined to the end of a reason.
const QString kInstallHint =
    QStringLiteral(". Please make sure Outlook is installed and configured properly.");

// Turns a path such as \\Mailbox\Inbox into Mailbox\Inbox. A path of backslashes alone becomes
// empty.
QString withoutLeadingBackslashes(QString path) {
    qsizetype n = 0;
    while (n < path.size() && path.at(n) == QLatin1Char('\\')) ++n;
    return path.mid(n);
}

QString withoutTrailingBlanks(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

// Entry ids lose trailing blanks so that they compare equal however they were padded; the path and
// the stamp are stored as given.
ST_TREE_STORE_PATH_DEAILS treeRecord(const QString& stamp, const QString& path, const QString& storeEntryId,
                                     const QString& folderEntryId, platform::ui::HTREEITEM item) {
    ST_TREE_STORE_PATH_DEAILS record;
    record.storeStamp = stamp;
    record.folderPath = path;
    record.storeEntryId = withoutTrailingBlanks(storeEntryId);
    record.folderEntryId = withoutTrailingBlanks(folderEntryId);
    record.checkState = 0;
    record.treeItem = item;
    return record;
}

// A null parent puts the item at the top level. TVI_LAST keeps siblings in the order in which they
// are inserted.
platform::ui::HTREEITEM insertItem(platform::ui::TreeItems& tree, const QString& text, int image,
                                   platform::ui::HTREEITEM parent) {
    platform::ui::HTREEITEM item =
        tree.InsertItem(text, image, image, parent ? parent : platform::ui::TVI_ROOT, platform::ui::TVI_LAST);
    // The item carries its own handle as data, the same value its record keeps in treeItem, so one
    // can be matched to the other.
    tree.SetItemData(item, reinterpret_cast<quintptr>(item));
    return item;
}

}  // namespace

COrbanelOutlookFile::COrbanelOutlookFile() : tempFolder(platform::win::GetTempPath()) {
    // No folder at all stays empty: a lone "/" would name the shared root instead.
    if (!tempFolder.isEmpty() && !tempFolder.endsWith(QLatin1Char('/'))) tempFolder += QLatin1Char('/');
}

// Folder and store are released before the session they came from. Logoff is not called here, so a
// session still held is simply released.
COrbanelOutlookFile::~COrbanelOutlookFile() {
    currentFolderPath.clear();
    currentStoreStamp.clear();
    tempFolder.clear();
    stampsSeen.clear();
    currentFolder.release();
    currentStore.release();
    session.release();
}

// The old session is dropped first, so after any failure the object holds none. The error text is
// written on failure and left alone on success.
bool COrbanelOutlookFile::Logon(QString& errorText) {
    session.release();

    DispatchRef created;
    platform::com::HRESULT code = platform::com::S_OK;
    bool ok = false;
    try {
        // Creation can fail in three ways, each handled below: by an exception, by false with a
        // code that yields a system message, or by success with an empty reference.
        ok = platform::com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), created, &code);
    } catch (const std::exception&) {
        errorText = QStringLiteral("CreateDispatch Failed") + kInstallHint;
        return false;
    }
    if (!ok) {
        // System messages usually end in a line break, which would split the text before the hint.
        QString reason = platform::com::errorMessage(code).left(255);
        reason.remove(QLatin1Char('\r'));
        reason.remove(QLatin1Char('\n'));
        errorText = reason + kInstallHint;
        return false;
    }
    if (created.isNull()) {
        errorText = QStringLiteral("CreateDispatch Failed") + kInstallHint;
        return false;
    }

    session = created;
    try {
        // The omitted arguments leave those settings to the library's defaults.
        session.call(DISPID_SESSION_LOGON, InvokeKind::Method,
                     {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(),
                      Variant::fromI4(0), Variant::fromI4(1)});
    } catch (const ComError&) {
        // A session that was created but not logged on must not stay behind, or later calls would
        // take it for a usable one.
        session.release();
        errorText = QStringLiteral("Logon failed") + kInstallHint;
        return false;
    }
    return true;
}

// Does nothing without a session, so it may be called repeatedly. Log-off is requested only when
// the session reports that it is logged on; the reference is released in either case.
void COrbanelOutlookFile::Logoff() {
    if (session.isNull()) return;
    try {
        bool loggedOn = false;
        session.getProperty(DISPID_SESSION_LOGGEDON, loggedOn);
        if (loggedOn) session.call(DISPID_SESSION_LOGOFF, InvokeKind::Method);
    } catch (const ComError&) {
        // A session that cannot say or cannot log off is forgotten all the same.
    }
    session.release();
}

// Reads the store's identifying stamp from a named string property, or makes a new one and writes
// it back. The stamp comes back empty when the property cannot be looked up or reading it raises
// an error; a property without a string value gets a new stamp.
QString COrbanelOutlookFile::GetStoreStamp(const DispatchRef& store) {
    std::int32_t tag = 0;
    QString stamp;
    try {
        Variant id;
        store.invoke(DISPID_STORE_GETIDSFROMNAMES, InvokeKind::Method,
                     {Variant::fromString(QLatin1String(PS_PUBLIC_STRINGS)),
                      Variant::fromString(QStringLiteral("WOLPPstId"))},
                     id);
        // A MAPI property tag has the id in its upper 16 bits and the type in its lower 16, so the
        // string type is merged in here.
        tag = id.toI4() | PT_UNICODE;
    } catch (const ComError&) {
        return {};
    }
    try {
        Variant value;
        store.invoke(DISPID_STORE_FIELDS, InvokeKind::PropertyGet, {Variant::fromI4(tag)}, value);
        if (value.isString()) stamp = value.rawString();
    } catch (const ComError&) {
        return {};
    }

    // A stamp already met in this listing means that the store is a copy of an earlier one, for a
    // copied store file brings the property along. The first store keeps the stamp and the later
    // one gets its own.
    if (stamp.isEmpty() || IsKnownStoreStamp(stamp)) {
        stamp = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
        try {
            store.putProperty(DISPID_STORE_FIELDS, {Variant::fromI4(tag), Variant::fromString(stamp)});
        } catch (const ComError&) {
            // The stamp still tells the stores of this listing apart; it is written next time.
        }
        try {
            store.call(DISPID_STORE_SAVE, InvokeKind::Method);
        } catch (const ComError&) {
            // As above: an unsaved stamp is renewed at a later listing.
        }
    }

    // Added after the check above; added earlier, the store would meet its own stamp and be taken
    // for a copy.
    if (!stamp.isEmpty()) stampsSeen.append(stamp);
    return stamp;
}

bool COrbanelOutlookFile::IsKnownStoreStamp(const QString& stamp) const {
    return stampsSeen.contains(stamp, Qt::CaseSensitive);
}

// Returns false when the logon fails or the list of stores cannot be read. Stores that are
// skipped, or a session without a store list, still give true. Records are optional, and new ones
// are appended without clearing the list.
bool COrbanelOutlookFile::FillStoreTree(platform::ui::TreeItems& tree, StoreTreeRecordList* records) {
    // Without this a second listing would find each store's stamp already known and replace it, so
    // stored stamps would stop matching.
    stampsSeen.clear();

    bool loggedOn = false;
    try {
        session.getProperty(DISPID_SESSION_LOGGEDON, loggedOn);
    } catch (const ComError&) {
        // An error here is treated as being logged off and leads to a fresh logon.
        loggedOn = false;
    }
    if (!loggedOn) {
        QString ignored;
        if (!Logon(ignored)) return false;
    }

    DispatchRef stores;
    std::int32_t count = 0;
    try {
        session.getProperty(DISPID_SESSION_STORES, stores);
        if (stores.isNull()) return true;
        stores.getProperty(DISPID_STORES_COUNT, count);
    } catch (const ComError&) {
        return false;
    }

    // The collection counts from 1.
    for (std::int32_t i = 1; i <= count; ++i) {
        try {
            stores.getProperty(DISPID_STORES_ITEM, currentStore, {Variant::fromI4(i)});
        } catch (const ComError&) {
            continue;  // a store that cannot be reached is left out of the tree; the others follow
        }
        // Cleared first, so that no store can inherit the stamp of the one before it.
        currentStoreStamp.clear();
        if (!currentStore.isNull()) currentStoreStamp = GetStoreStamp(currentStore);

        DispatchRef root;
        try {
            currentStore.getProperty(DISPID_STORE_ROOTFOLDER, root);
        } catch (const ComError&) {
            root.release();
        }
        if (!root.isNull()) {
            QString path, storeEntryId, folderEntryId, displayName;
            // The four texts are read before the item is made. If one of them fails, the store
            // appears neither in the tree nor in the records.
            bool readable = true;
            try {
                path = withoutLeadingBackslashes(CRdoDispatch::GetFolderPath(root));
                storeEntryId = CRdoDispatch::GetString12(root);
                folderEntryId = CRdoDispatch::GetString9(root);
                displayName = CRdoDispatch::GetString10(currentStore);
            } catch (const ComError&) {
                readable = false;
            }
            if (readable) {
                platform::ui::HTREEITEM item = insertItem(tree, displayName, 0, nullptr);
                if (records)
                    records->push_back(
                        treeRecord(currentStoreStamp, path, storeEntryId, folderEntryId, item));
                try {
                    // Errors in reading a subfolder's path or entry ids are not caught inside the
                    // walk and end up here. Level 0 marks the folders directly below the root.
                    AddSubFolders(root, item, &tree, records, 0);
                } catch (const ComError&) {
                    // The store's walk ends here; what was listed of it stays.
                }
            }
        }
        currentStore.release();
    }
    return true;
}

// Walks depth first: each folder is listed, then its own subfolders, then the next sibling.
// Without a tree nothing is listed, though the walk still takes place. False means that the
// folder's collection of subfolders was not available; the callers here do not use the result.
bool COrbanelOutlookFile::AddSubFolders(const DispatchRef& folder, platform::ui::HTREEITEM parentItem,
                                        platform::ui::TreeItems* tree, StoreTreeRecordList* records,
                                        int level) {
    DispatchRef folders;
    try {
        folder.getProperty(DISPID_FOLDER_FOLDERS, folders);
    } catch (const ComError&) {
        return false;
    }
    if (folders.isNull()) return false;

    DispatchRef current;
    try {
        Variant first;
        folders.invoke(DISPID_FOLDERS_GETFIRST, InvokeKind::Method, {}, first);
        current = first.toDispatch();
    } catch (const ComError&) {
        // When the first folder cannot be fetched the loop is skipped, as it is for a folder
        // without children.
        current.release();
    }
    while (!current.isNull()) {
        QString name, messageClass;
        bool readable = true;
        try {
            name = CRdoDispatch::GetString0(current);
            messageClass = CRdoDispatch::GetString7(current);
        } catch (const ComError&) {
            readable = false;
        }

        platform::ui::HTREEITEM item = nullptr;
        if (readable && tree) {
            const QString folderClass = MessageClassToFolderClass(messageClass);
            // Below the top level only the folder's kind decides: a nested "Inbox" is a plain
            // mail folder.
            const bool nestedMail = level > 0 && folderClass.contains(QLatin1String("IPF.Note"));
            // An empty name matches none of the special mail folders, so a nested mail folder gets
            // the general image 10. A top-level "Outbox" gets 6.
            const int image = GetFolderImage(folderClass, nestedMail ? QString() : name);
            // Read whole before the item is made, so that no item goes without its record.
            const QString path = withoutLeadingBackslashes(CRdoDispatch::GetFolderPath(current));
            const QString storeEntryId = CRdoDispatch::GetString12(current);
            const QString folderEntryId = CRdoDispatch::GetString9(current);
            item = insertItem(*tree, name, image, parentItem);
            if (records)
                records->push_back(treeRecord(currentStoreStamp, path, storeEntryId, folderEntryId, item));
        }

        // The level is only tested for being above 0, so 10 means "nested" and is not a depth
        // count.
        AddSubFolders(current, item, tree, records, 10);

        Variant next;
        try {
            // GetNext continues from a position kept by the collection object, so the same
            // reference has to serve the whole loop. On an error the remaining siblings are left
            // out and those already listed stay.
            folders.invoke(DISPID_FOLDERS_GETNEXT, InvokeKind::Method, {}, next);
            current = next.toDispatch();
        } catch (const ComError&) {
            break;
        }
    }
    return true;
}

// Maps a folder's item class to the matching folder class. The whole text has to match, apart from
// case; anything else, an empty text included, is treated as a mail folder.
QString COrbanelOutlookFile::MessageClassToFolderClass(const QString& messageClass) {
    static const struct {
        const char* messageClass;
        const char* folderClass;
    } kClasses[] = {
        {"IPM.ACTIVITY", "IPF.Journal"}, {"IPM.STICKYNOTE", "IPF.StickyNote"},
        {"IPM.CONTACT", "IPF.Contact"},  {"IPM.APPOINTMENT", "IPF.Appointment"},
        {"IPM.TASK", "IPF.Task"},        {"IPM.JOURNAL", "IPF.Journal"},
    };
    const QString upper = messageClass.toUpper();
    for (const auto& entry : kClasses) {
        if (upper == QLatin1String(entry.messageClass)) return QString::fromLatin1(entry.folderClass);
    }
    return QStringLiteral("IPF.Note");
}

// Chooses the image by folder class, and for mail folders also by name. The class is searched for
// as a part of the text, while the name must match in full apart from case. The names are English,
// so a mail folder with a translated name gets the general image 10, as does an unknown class.
int COrbanelOutlookFile::GetFolderImage(const QString& folderClass, const QString& folderName) {
    const QString upper = folderClass.toUpper();
    if (upper.contains(QLatin1String("IPF.NOTE"))) {
        static const struct {
            const char* name;
            int image;
        } kMailFolders[] = {
            {"Inbox", 3},      {"Outbox", 6}, {"Junk E-Mail", 13},
            {"sent items", 7}, {"drafts", 2}, {"Deleted Items", 11},
        };
        for (const auto& entry : kMailFolders) {
            if (folderName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.image;
        }
        return 10;
    }
    if (upper.contains(QLatin1String("IPF.TASK"))) return 8;
    if (upper.contains(QLatin1String("IPF.CONTACT"))) return 9;
    if (upper.contains(QLatin1String("IPF.APPOINT"))) return 1;
    if (upper.contains(QLatin1String("IPF.STICKY"))) return 5;
    if (upper.contains(QLatin1String("IPF.JOURNA"))) return 4;
    return 10;
}

// Shows the address book and appends the chosen entries to the list, without clearing it or
// dropping duplicates. Returns 1 when a selection was read, even one with no entries, and 0 on an
// error or when nothing came back.
int COrbanelOutlookFile::SelectAddresses(platform::win::HWND owner, QStringList& addresses) {
    DispatchRef addressBook;
    DispatchRef picked;
    try {
        session.getProperty(DISPID_SESSION_ADDRESSBOOK, addressBook);
        if (addressBook.isNull()) return 0;
        Variant result;
        addressBook.invoke(
            DISPID_ADDRESSBOOK_SHOWADDRESSBOOK, InvokeKind::Method,
            {Variant::fromString(QStringLiteral("Administrator; Postmaster; Helpdesk; Webmaster")),
             Variant::fromString(QStringLiteral("Select allowed addresses")),
             Variant::fromString(QStringLiteral("tpgaolur")), Variant::fromString(QStringLiteral("yhythz")),
             Variant::fromI4(1), Variant::fromString(QStringLiteral("Addresses")),
             Variant::fromString(QStringLiteral("yrcjfzdjhfdymfh")),
             Variant::fromString(QStringLiteral("qmjxupoyifkc")), Variant::fromI4(owner)},
            result);
        picked = result.toDispatch();
    } catch (const ComError&) {
        return 0;
    }
    if (picked.isNull()) return 0;

    // The picked entries are read whole before any is handed over, so a selection that fails
    // half-way leaves the caller's list as it was.
    QStringList texts;
    try {
        std::int32_t count = 0;
        picked.getProperty(DISPID_ADDRESSENTRIES_COUNT, count);
        for (std::int32_t i = 1; i <= count; ++i) {
            DispatchRef entry;
            picked.getProperty(DISPID_ADDRESSENTRIES_ITEM, entry, {Variant::fromI4(i)});
            // One missing entry rejects the whole selection, so the caller does not receive a
            // shortened list without knowing it.
            if (entry.isNull()) return 0;
            texts.append(CRdoDispatch::GetString7(entry));
        }
    } catch (const ComError&) {
        return 0;
    }
    addresses.append(texts);
    return 1;
}
