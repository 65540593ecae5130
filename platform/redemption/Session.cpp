/*
 * Implements the session, its store list and the single store as tables that map a dispatch
 * identifier and invoke kind to a handler. Logon loads the default profile and fills the session's
 * stores; the lookups by entry id then search those stores and wrap what they find in view objects
 * that carry the session along. RdoStores reads the session's list live, while an RdoStore holds
 * its own store. Failures leave through raise() with a MAPI or COM code.
 */
#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

using mailstore::Profile;

// Called by the lookups and by the handlers that need the profile, so that a session not logged on
// reports MAPI_E_NOT_INITIALIZED instead of a misleading "not found".
void RdoSession::requireLogon() const {
    if (!loggedOn) raise(MAPI_E_NOT_INITIALIZED, QStringLiteral("The session is not logged on"));
}

// Compares trimmed ids without regard to case. An empty id matches no store, not even one whose
// own id is empty. There is no null result for callers to test: a miss raises MAPI_E_NOT_FOUND.
std::shared_ptr<mailstore::Store> RdoSession::storeById(const QString& entryId) const {
    requireLogon();
    const QString wanted = entryId.trimmed();
    for (const auto& store : stores)
        if (!wanted.isEmpty() && store->entryId().compare(wanted, Qt::CaseInsensitive) == 0) return store;
    raise(com::MAPI_E_NOT_FOUND, QStringLiteral("No store has the entry id \"%1\"").arg(wanted));
}

// A given store id limits the search to that store, and an unknown one raises the store's error
// from storeById, not the folder's. With a blank store id the stores are tried in profile order
// and the first match wins.
std::shared_ptr<mailstore::Folder> RdoSession::folderById(const QString& folderId,
                                                          const QString& storeId) const {
    requireLogon();
    if (!storeId.trimmed().isEmpty()) {
        if (auto folder = storeById(storeId)->folderByEntryId(folderId)) return folder;
    } else {
        for (const auto& store : stores)
            if (auto folder = store->folderByEntryId(folderId)) return folder;
    }
    raise(com::MAPI_E_NOT_FOUND, QStringLiteral("No folder has the entry id \"%1\"").arg(folderId.trimmed()));
}

Variant RdoSession::storeObject(std::shared_ptr<mailstore::Store> store) {
    auto object = std::make_shared<RdoStore>();
    // RdoStore needs the session later, to wrap the folders it finds through folderObject.
    object->session = self<RdoSession>();
    object->store = std::move(store);
    return dispatchOf(object);
}

Variant RdoSession::folderObject(std::shared_ptr<mailstore::Folder> folder) {
    auto object = std::make_shared<RdoFolder>();
    object->session = self<RdoSession>();
    object->folder = std::move(folder);
    return dispatchOf(object);
}

Variant RdoSession::messageObject(std::shared_ptr<mailstore::Message> message) {
    auto object = std::make_shared<RdoMessage>();
    object->session = self<RdoSession>();
    object->message = std::move(message);
    return dispatchOf(object);
}

RdoSession::Table RdoSession::table() {
    return {
        // Logon: both argument forms (four omitted + 0, 1; or "", 0, 0, 1, hwnd, 0) mean the
        // one default profile.
        {{DISPID_SESSION_LOGON, InvokeKind::Method},
         [](RdoSession& s, const Args&) -> Variant {
             // The old state goes first, so a logon that fails leaves the session logged off with
             // no stores, even if it was logged on before.
             s.loggedOn = false;
             s.stores.clear();
             s.profilePath = Profile::defaultPath();
             QString error;
             auto profile = Profile::load(s.profilePath, &error);
             if (!profile) raise(MAPI_E_LOGON_FAILED, error);
             // Stores are gathered in a local list and handed over only after the loop. An
             // exception other than MailError therefore leaves the session logged off and its list
             // empty.
             std::vector<std::shared_ptr<mailstore::Store>> opened;
             for (const auto& info : profile->stores) {
                 try {
                     opened.push_back(mailstore::Store::open(info, s.profilePath));
                 } catch (const mailstore::MailError&) {
                     // A store that cannot be opened is not listed, as a broken PST is not.
                 }
             }
             s.profile = *profile;
             s.stores = std::move(opened);
             // Set last, once the profile and stores that the other handlers rely on are in place.
             s.loggedOn = true;
             return {};
         }},
        {{DISPID_SESSION_LOGGEDON, InvokeKind::PropertyGet},
         [](RdoSession& s, const Args&) { return Variant::fromBool(s.loggedOn); }},
        {{DISPID_SESSION_LOGOFF, InvokeKind::Method},
         [](RdoSession& s, const Args&) -> Variant {
             s.loggedOn = false;
             // Only the session's list is emptied: an RdoStore already handed out still holds its
             // store, while an RdoStores now counts 0.
             s.stores.clear();
             return {};
         }},
        {{DISPID_SESSION_STORES, InvokeKind::PropertyGet},
         [](RdoSession& s, const Args&) {
             s.requireLogon();
             auto object = std::make_shared<RdoStores>();
             object->session = s.self<RdoSession>();
             return dispatchOf(object);
         }},
        {{DISPID_SESSION_ADDRESSBOOK, InvokeKind::PropertyGet},
         [](RdoSession& s, const Args&) {
             s.requireLogon();
             auto object = std::make_shared<RdoAddressBook>();
             // The book's path comes from the profile and is resolved against the profile file's
             // own path; the book object gets this path, not the session.
             object->path = Profile::resolve(s.profilePath, s.profile.addressBookPath);
             return dispatchOf(object);
         }},
        {{DISPID_SESSION_GETSTOREFROMID, InvokeKind::Method},
         [](RdoSession& s, const Args& a) { return s.storeObject(s.storeById(argString(a, 0))); }},
        {{DISPID_SESSION_GETFOLDERFROMID, InvokeKind::Method},
         [](RdoSession& s, const Args& a) {
             return s.folderObject(s.folderById(argString(a, 0), argString(a, 1)));
         }},
        {{DISPID_SESSION_GETMESSAGEFROMID, InvokeKind::Method},
         [](RdoSession& s, const Args& a) {
             // Needed here because with a blank store id nothing below would check the logon: the
             // empty list would just end in "not found".
             s.requireLogon();
             const QString id = argString(a, 0).trimmed();
             const QString storeId = argString(a, 1);
             std::vector<std::shared_ptr<mailstore::Store>> candidates;
             if (!storeId.trimmed().isEmpty())
                 candidates.push_back(s.storeById(storeId));
             else
                 candidates = s.stores;
             // A message id is its folder's id (32 hex digits) followed by its unique name.
             for (const auto& store : candidates) {
                 // For an id of 40 characters, the first 32 select the folder; the whole id then
                 // goes to uniqueNameFromEntryId, which picks out the message's name.
                 auto folder = store->folderByEntryId(id.left(32));
                 if (!folder) continue;
                 const QString unique = folder->uniqueNameFromEntryId(id);
                 // The folder is found but has no name for this id, so the search ends and the
                 // raise below reports it; further stores are not tried.
                 if (unique.isEmpty()) break;
                 return s.messageObject(folder->openMessage(unique));
             }
             raise(com::MAPI_E_NOT_FOUND, QStringLiteral("No message has the entry id \"%1\"").arg(id));
         }},
    };
}

// Holds no list of its own, so count and items follow each logon and logoff of the session.
RdoStores::Table RdoStores::table() {
    return {
        {{DISPID_STORES_COUNT, InvokeKind::PropertyGet},
         [](RdoStores& s, const Args&) { return Variant::fromI4(std::int32_t(s.session->stores.size())); }},
        {{DISPID_STORES_ITEM, InvokeKind::PropertyGet},
         [](RdoStores& s, const Args& a) {
             const std::int32_t i = argInt(a, 0);
             // Indexes are one-based: with two stores, 1 and 2 are valid and 2 reads stores[1].
             // The test for i < 1 keeps 0 from becoming a huge index after the subtraction.
             if (i < 1 || size_t(i) > s.session->stores.size())
                 raise(com::DISP_E_BADINDEX, QStringLiteral("No store %1").arg(i));
             return s.session->storeObject(s.session->stores[size_t(i - 1)]);
         }},
    };
}

RdoStore::Table RdoStore::table() {
    return {
        {{DISPID_STORE_GETIDSFROMNAMES, InvokeKind::Method},
         [](RdoStore& s, const Args& a) {
             const int id = s.store->namedPropertyId(argString(a, 0), argString(a, 1));
             // Builds a property tag with the id in the upper 16 bits and the type in the lower:
             // id 0x8001 with PT_UNICODE (0x001F) gives 0x8001001F. The shift is done unsigned
             // because such an id sets the top bit; the caller then sees a negative I4.
             return Variant::fromI4(static_cast<std::int32_t>((std::uint32_t(id) << 16) | PT_UNICODE));
         }},
        {{DISPID_STORE_FIELDS, InvokeKind::PropertyGet},
         [](RdoStore& s, const Args& a) {
             const auto tag = tagOf(arg(a, 0));
             return tag ? textOrEmpty(s.store->property(*tag)) : Variant();
         }},
        {{DISPID_STORE_FIELDS, InvokeKind::PropertyPut},
         [](RdoStore& s, const Args& a) -> Variant {
             const auto tag = tagOf(arg(a, 0));
             if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
             // The value is stored as text, whatever type the caller passed.
             s.store->setProperty(*tag, arg(a, 1).toString());
             return {};
         }},
        {{DISPID_STORE_SAVE, InvokeKind::Method},
         [](RdoStore& s, const Args&) -> Variant {
             s.store->save();
             return {};
         }},
        {{DISPID_STORE_GETFOLDERFROMID, InvokeKind::Method},
         [](RdoStore& s, const Args& a) {
             // Searches this store alone and asks for no logon, so it also answers for a store
             // kept after the session logged off.
             auto folder = s.store->folderByEntryId(argString(a, 0));
             if (!folder)
                 raise(com::MAPI_E_NOT_FOUND,
                       QStringLiteral("No folder has the entry id \"%1\"").arg(argString(a, 0)));
             return s.session->folderObject(folder);
         }},
        {{DISPID_STORE_ROOTFOLDER, InvokeKind::PropertyGet},
         [](RdoStore& s, const Args&) { return s.session->folderObject(s.store->rootFolder()); }},
        {{DISPID_STORE_NAME, InvokeKind::PropertyGet},
         [](RdoStore& s, const Args&) { return Variant::fromString(s.store->displayName()); }},
    };
}

}  // namespace platform::redemption
