#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

namespace {
constexpr DISPID FolderPath = 0x60040001;
}

RdoFolder::Table RdoFolder::table()
{
    return {
        {{0, InvokeKind::PropertyGet}, [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->name()); }},
        {{7, InvokeKind::PropertyGet}, [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->messageClass()); }},
        {{9, InvokeKind::PropertyGet}, [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->entryId()); }},
        {{12, InvokeKind::PropertyGet}, [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->storeEntryId()); }},
        {{FolderPath, InvokeKind::PropertyGet}, [](RdoFolder& f, const Args&) { return Variant::fromString(f.folder->path()); }},
        {{18, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) {
             auto object = std::make_shared<RdoFolders>();
             object->session = f.session;
             object->parent = f.folder;
             return dispatchOf(object);
         }},
        {{17, InvokeKind::PropertyGet},
         [](RdoFolder& f, const Args&) {
             auto object = std::make_shared<RdoItems>();
             object->session = f.session;
             object->folder = f.folder;
             return dispatchOf(object);
         }},
        // Folder data is written when it changes; nothing is pending here.
        {{6, InvokeKind::Method}, [](RdoFolder&, const Args&) { return Variant(); }},
    };
}

RdoFolders::Table RdoFolders::table()
{
    return {
        {{5, InvokeKind::Method},
         [](RdoFolders& f, const Args&) {
             f.members = f.parent->children();
             f.cursor = 0;
             if (f.members.empty()) return Variant::fromDispatch({});
             f.cursor = 1;
             return f.session->folderObject(f.members[0]);
         }},
        {{7, InvokeKind::Method},
         [](RdoFolders& f, const Args&) {
             if (f.cursor == 0 && f.members.empty()) f.members = f.parent->children();
             if (f.cursor >= f.members.size()) return Variant::fromDispatch({});
             return f.session->folderObject(f.members[f.cursor++]);
         }},
        {{4, InvokeKind::Method},
         [](RdoFolders& f, const Args& a) {
             return f.session->folderObject(f.parent->addChild(argString(a, 0), argString(a, 1)));
         }},
    };
}

void RdoItems::takeSnapshot()
{
    snapshot = folder->messageNames();
    taken = true;
}

RdoItems::Table RdoItems::table()
{
    return {
        // Each count read fixes a new order; items are fetched from the latest one.
        {{1, InvokeKind::PropertyGet},
         [](RdoItems& items, const Args&) {
             items.takeSnapshot();
             return Variant::fromI4(std::int32_t(items.snapshot.size()));
         }},
        {{9, InvokeKind::Method},
         [](RdoItems& items, const Args& a) {
             if (!items.taken) items.takeSnapshot();
             const std::int32_t i = argInt(a, 0);
             if (i < 1 || i > items.snapshot.size()) raise(com::DISP_E_BADINDEX, QStringLiteral("No item %1").arg(i));
             return items.session->messageObject(items.folder->openMessage(items.snapshot[i - 1]));
         }},
    };
}

}  // namespace platform::redemption
