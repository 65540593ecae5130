/*
 * Serves a folder, its sub-folder and message collections, and the query table of its messages. A
 * folder makes a new collection object on each read, and the walking position, message snapshot
 * and save batch live in that object, not in the folder. Messages are fetched by position in a
 * snapshot: Count takes a new one, Item uses the latest. Folder and message objects returned from
 * here are made by the session.
 */
#include <QRegularExpression>

#include "platform/ado/Ado.h"
#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

RdoFolder::Table RdoFolder::table() {
    return {
        {{DISPID_FOLDER_NAME, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->name()); }},
        {{DISPID_FOLDER_DEFAULTMESSAGECLASS, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->messageClass()); }},
        {{DISPID_FOLDER_ENTRYID, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->entryId()); }},
        {{DISPID_FOLDER_STOREID, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->storeEntryId()); }},
        {{DISPID_FOLDER_FOLDERPATH, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->path()); }},
        {{DISPID_FOLDER_FOLDERS, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) {
             auto object = std::make_shared<RdoFolders>();
             object->session = f.session;
             object->parent = f.folder;
             return dispatchOf(object);
         }},
        {{DISPID_FOLDER_ITEMS, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) {
             // The new collection starts with no snapshot, read-ahead or batch. A caller should
             // keep one collection for a whole run; reading Items again for each message would
             // list the folder anew each time and leave an open batch behind in the old object.
             auto object = std::make_shared<RdoItems>();
             object->session = f.session;
             object->folder = f.folder;
             return dispatchOf(object);
         }},
        // Folder data is written when it changes; nothing is pending here.
        {{DISPID_FOLDER_SAVE, InvokeKind::Method}, [](RdoFolder&, const Args&) { return Variant(); }},
    };
}

RdoFolders::Table RdoFolders::table() {
    return {
        {{DISPID_FOLDERS_GETFIRST, InvokeKind::Method},
         [](RdoFolders& f, const Args&) {
             // The children are listed once here and GetNext walks that saved list, so folders
             // added during the walk do not shift it.
             f.members = f.parent->children();
             f.cursor = 0;
             if (f.members.empty()) return Variant::fromDispatch({});
             // The cursor is the position GetNext returns next. With three children it is 1 after
             // this call, GetNext returns members 1 and 2, and at 3 it answers with an empty
             // object reference, which marks the end.
             f.cursor = 1;
             return f.session->folderObject(f.members[0]);
         }},
        {{DISPID_FOLDERS_GETNEXT, InvokeKind::Method},
         [](RdoFolders& f, const Args&) {
             // Lets a walk start with GetNext alone: with nothing loaded yet, the children are
             // listed and the first one is returned.
             if (f.cursor == 0 && f.members.empty()) f.members = f.parent->children();
             if (f.cursor >= f.members.size()) return Variant::fromDispatch({});
             return f.session->folderObject(f.members[f.cursor++]);
         }},
        {{DISPID_FOLDERS_ADD, InvokeKind::Method},
         [](RdoFolders& f, const Args& a) {
             // The new folder is not put into the list being walked; GetFirst has to list the
             // children again.
             return f.session->folderObject(f.parent->addChild(argString(a, 0), argString(a, 1)));
         }},
    };
}

void RdoItems::takeSnapshot() {
    // The read-ahead was built over the old order. If it were kept, Item would open positions from
    // the old list while checking them against the new one.
    readAhead.reset();
    snapshot = folder->messageNames();
    taken = true;
}

RdoItems::Table RdoItems::table() {
    return {
        // Each count read fixes a new order; items are fetched from the latest one.
        {{DISPID_ITEMS_COUNT, InvokeKind::PropertyGet},
         [](RdoItems& items, const Args&) {
             // Reading Count is not a passive read: it renumbers the items and drops the
             // read-ahead. A loop should read it once before it starts, since reading it on each
             // turn restarts the reading and may shift positions.
             items.takeSnapshot();
             return Variant::fromI4(std::int32_t(items.snapshot.size()));
         }},
        {{DISPID_ITEMS_ITEM, InvokeKind::Method},
         [](RdoItems& items, const Args& a) {
             if (!items.taken) items.takeSnapshot();
             const std::int32_t i = argInt(a, 0);
             // The bound is the snapshot, not the folder's present contents. A left-out index
             // reads as 0 and is refused.
             if (i < 1 || i > items.snapshot.size())
                 raise(com::DISP_E_BADINDEX, QStringLiteral("No item %1").arg(i));
             // Made on the first fetch, so a caller that only counts starts no reading.
             if (!items.readAhead)
                 items.readAhead =
                     std::make_unique<mailstore::MessageReadAhead>(items.folder, items.snapshot);
             return items.session->messageObject(items.readAhead->open(i - 1));
         }},
        {{DISPID_ITEMS_BEGINSAVEBATCH, InvokeKind::Method},
         [](RdoItems& items, const Args&) {
             // A second Begin keeps the batch already open, along with the saves it holds.
             if (!items.batch) items.batch = std::make_unique<mailstore::SaveBatch>();
             return Variant();
         }},
        {{DISPID_ITEMS_COMMITSAVES, InvokeKind::Method},
         [](RdoItems& items, const Args&) {
             // Without an open batch this does nothing. The batch stays open afterwards for
             // further saves.
             if (items.batch) items.batch->commitInBackground();
             return Variant();
         }},
        {{DISPID_ITEMS_ENDSAVEBATCH, InvokeKind::Method},
         [](RdoItems& items, const Args&) {
             items.batch.reset();
             return Variant();
         }},
        {{DISPID_ITEMS_ITEMTABLE, InvokeKind::PropertyGet},
         [](RdoItems& items, const Args&) {
             auto table = std::make_shared<RdoItemTable>();
             table->folder = items.folder;
             return dispatchOf(table);
         }},
    };
}

RdoItemTable::Table RdoItemTable::table() {
    return {
        // The one query asked of a folder's table: the entry ids of its messages, in the
        // folder's fixed order, as of this call. Both spellings callers send are accepted
        // (with or without a comma after the column).
        {{DISPID_ITEMTABLE_EXECSQL, InvokeKind::Method},
         [](RdoItemTable& t, const Args& a) {
             // Matches the whole text in any letter case, for example: select "DAV:id", from
             // Folder. A second column or a WHERE clause fails the match and raises.
             static const QRegularExpression query(
                 QStringLiteral(R"(^\s*SELECT\s*"DAV:id"\s*,?\s*FROM\s+Folder\s*$)"),
                 QRegularExpression::CaseInsensitiveOption);
             const QString text = argString(a, 0);
             if (!query.match(text).hasMatch())
                 raise(com::E_INVALIDARG, QStringLiteral("Unsupported item table query: %1").arg(text));
             std::vector<std::vector<Variant>> rows;
             for (const QString& unique : t.folder->messageNames())
                 rows.push_back({Variant::fromString(t.folder->messageEntryId(unique))});
             // The column's name includes the double quotes, so a caller looking it up by name
             // must pass them too.
             return dispatchOf(ado::Recordset::fromRows({QStringLiteral("\"DAV:id\"")}, std::move(rows)));
         }},
    };
}

}  // namespace platform::redemption
