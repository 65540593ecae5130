// The dispatch classes of the session objects. Each class answers its own table of
// (dispatch identifier, call kind); anything else raises DISP_E_MEMBERNOTFOUND.
#pragma once

#include <QString>
#include <map>
#include <memory>
#include <vector>

#include "platform/com/Com.h"
#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/ReadAhead.h"
#include "platform/redemption/RdoDispIds.h"

namespace platform::redemption {

using com::DISPID;
using com::InvokeKind;
using com::Variant;
using Args = std::vector<Variant>;

// HRESULT failure codes have the top bit set, so the values are written as unsigned literals and
// cast.
constexpr com::HRESULT MAPI_E_OBJECT_CHANGED = static_cast<com::HRESULT>(0x80040109u);
constexpr com::HRESULT MAPI_E_COLLISION = static_cast<com::HRESULT>(0x80040604u);
constexpr com::HRESULT MAPI_E_NOT_INITIALIZED = static_cast<com::HRESULT>(0x80040605u);
constexpr com::HRESULT MAPI_E_LOGON_FAILED = static_cast<com::HRESULT>(0x80040111u);
constexpr com::HRESULT MAPI_E_USER_CANCEL = static_cast<com::HRESULT>(0x80040113u);
constexpr com::HRESULT MAPI_E_DISK_ERROR = static_cast<com::HRESULT>(0x80040116u);

// Always throws com::ComError. Being noreturn, it can end a switch case or a handler that returns
// a value without a break or return after it.
[[noreturn]] void raise(com::HRESULT code, const QString& description);

// Argument helpers: an index past the end or an omitted argument reads as the fallback.
const Variant& arg(const Args& args, size_t index);
// False for an argument that is missing, omitted or empty; Null counts as given.
bool hasArg(const Args& args, size_t index);
QString argString(const Args& args, size_t index, const QString& fallback = {});
// Unlike argString, this does not replace Null with the fallback; Null goes on to the integer
// conversion.
std::int32_t argInt(const Args& args, size_t index, std::int32_t fallback = 0);
// An absent property is an empty variant, never an error.
Variant textOrEmpty(const std::optional<QString>& value);
// The tag named by a DASL proptag name ("…/proptag/0x0C1A001F"), or by an integer argument.
std::optional<std::uint32_t> tagOf(const Variant& name);

// Base of the dispatch classes. A class passes itself as T and supplies a static table(), and
// invoke casts the object to T before calling the handler. Handlers are plain function pointers,
// so their lambdas cannot capture anything: all state has to sit in T's fields.
template <class T>
class RdoObject : public com::Dispatch {
public:
    using Handler = Variant (*)(T&, const Args&);
    using Table = std::map<std::pair<DISPID, InvokeKind>, Handler>;

    Variant invoke(DISPID id, InvokeKind kind, const Args& args) override {
        // Built once for each T, on its first call, and then shared by all its objects, so table()
        // must not depend on any one object.
        static const Table table = T::table();
        // Reading and writing a property are separate entries under one id. Size on an attachment
        // has only a get, so a put to it raises here.
        const auto it = table.find({id, kind});
        if (it == table.end()) raise(com::DISP_E_MEMBERNOTFOUND, QStringLiteral("Unknown member %1").arg(id));
        try {
            // Only MailError is translated. A ComError raised by the handler itself passes through
            // with its own code.
            return it->second(static_cast<T&>(*this), args);
        } catch (const mailstore::MailError& e) {
            using Code = mailstore::MailError::Code;
            switch (e.code()) {
                case Code::NotFound:
                    raise(com::MAPI_E_NOT_FOUND, e.message());
                case Code::Conflict:
                    raise(MAPI_E_OBJECT_CHANGED, e.message());
                case Code::Collision:
                    raise(MAPI_E_COLLISION, e.message());
                case Code::Invalid:
                    raise(com::E_INVALIDARG, e.message());
                case Code::Io:
                    raise(MAPI_E_DISK_ERROR, e.message());
            }
            // Reached only for a code that has no case above, since each case throws.
            raise(com::E_FAIL, e.message());
        }
    }

protected:
    // The object must be owned by a shared_ptr, so create these classes with make_shared. The cast
    // to U is not checked; U must be the object's real class or a base of it.
    template <class U>
    std::shared_ptr<U> self() {
        return std::static_pointer_cast<U>(shared_from_this());
    }
};

class RdoSession;

// The variant holds a share of the object, so one created inside a handler lives on after the
// handler returns.
Variant dispatchOf(std::shared_ptr<com::Dispatch> object);

// Folder, message and collection objects that lead to further folders or messages hold a shared
// pointer to the session, which keeps it and its stores alive as long as any of them is in use.
class RdoSession : public RdoObject<RdoSession> {
public:
    static Table table();
    bool loggedOn = false;
    QString profilePath;
    mailstore::Profile profile;
    std::vector<std::shared_ptr<mailstore::Store>> stores;

    void requireLogon() const;
    std::shared_ptr<mailstore::Store> storeById(const QString& entryId) const;  // raises NotFound
    std::shared_ptr<mailstore::Folder> folderById(const QString& folderId, const QString& storeId) const;
    Variant folderObject(std::shared_ptr<mailstore::Folder> folder);
    Variant messageObject(std::shared_ptr<mailstore::Message> message);
    Variant storeObject(std::shared_ptr<mailstore::Store> store);
};

class RdoStores : public RdoObject<RdoStores> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
};

class RdoStore : public RdoObject<RdoStore> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
    std::shared_ptr<mailstore::Store> store;
};

// Whoever creates one must set both fields before handing it out, as the handlers use them without
// a null check.
class RdoFolder : public RdoObject<RdoFolder> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
    std::shared_ptr<mailstore::Folder> folder;
};

class RdoFolders : public RdoObject<RdoFolders> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
    std::shared_ptr<mailstore::Folder> parent;
    std::vector<std::shared_ptr<mailstore::Folder>> members;  // as of the last GetFirst
    // Position in members of the folder GetNext returns next; equal to the size once the walk has
    // ended.
    size_t cursor = 0;
};

class RdoItems : public RdoObject<RdoItems> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
    std::shared_ptr<mailstore::Folder> folder;
    // Item n is entry n - 1 of this list. A message that arrives later has no number until Count
    // is read again.
    QStringList snapshot;
    // Kept apart from the list because a snapshot of an empty folder is empty too and must not be
    // taken again on each Item call.
    bool taken = false;
    // The snapshot's messages, read ahead while the caller works through them in order.
    std::unique_ptr<mailstore::MessageReadAhead> readAhead;
    // Declared last and so destroyed first: when the collection is released, the batch closes
    // while the folder and session are still held.
    std::unique_ptr<mailstore::SaveBatch> batch;  // open between Begin and End
    void takeSnapshot();
};

// The folder's item table: a query of the message entry ids answered by an ado recordset.
class RdoItemTable : public RdoObject<RdoItemTable> {
public:
    static Table table();
    std::shared_ptr<mailstore::Folder> folder;
};

class RdoMessage : public RdoObject<RdoMessage> {
public:
    static Table table();
    std::shared_ptr<RdoSession> session;
    std::shared_ptr<mailstore::Message> message;
};

class RdoRecipients : public RdoObject<RdoRecipients> {
public:
    static Table table();
    std::vector<mailstore::Recipient> recipients;
};

class RdoRecipient : public RdoObject<RdoRecipient> {
public:
    static Table table();
    mailstore::Recipient recipient;
};

// Holds no list of its own. Count and Item ask the message each time, so an index is only good
// until the next Remove.
class RdoAttachments : public RdoObject<RdoAttachments> {
public:
    static Table table();
    std::shared_ptr<mailstore::Message> message;
    Variant item(std::int32_t index);  // 1-based
};

class RdoAttachment : public RdoObject<RdoAttachment> {
public:
    static Table table();
    std::shared_ptr<mailstore::Message> message;  // keeps the message alive for the view
    std::shared_ptr<mailstore::Attachment> attachment;
};

// Holds a path and no session, so unlike a folder or message object it does not keep the session
// alive.
class RdoAddressBook : public RdoObject<RdoAddressBook> {
public:
    static Table table();
    QString path;
};

class RdoAddressEntries : public RdoObject<RdoAddressEntries> {
public:
    static Table table();
    QList<mailstore::AddressEntry> entries;
};

// Holds its entry by value, so it stays readable after the collection it came from is released.
class RdoAddressEntry : public RdoObject<RdoAddressEntry> {
public:
    static Table table();
    mailstore::AddressEntry entry;
};

}  // namespace platform::redemption
