/*
 * Offers one store message as a scriptable mail item whose parts are reached by numeric dispatch
 * identifiers. MailItemFor wraps the message in an item; getting the item's attachments makes a
 * collection object, and indexing that makes an attachment object. These objects share one message
 * pointer, so a removal made through one of them is seen by the others. Calls enter through a
 * common invoke, which finds a handler by identifier and kind and turns store errors into COM
 * errors.
 */
#include "platform/outlook/MailItem.h"

#include <map>
#include <optional>

#include "platform/mailstore/StoreMessageSource.h"

namespace platform::outlook {
namespace {

using com::DISPID;
using com::InvokeKind;
using com::Variant;
using Args = std::vector<Variant>;

constexpr DISPID kItemAttachments = 0xF815;
constexpr DISPID kItemSubject = 0x37;
constexpr DISPID kItemSave = 0xF048;
constexpr DISPID kAttachmentsCount = 0x50;
constexpr DISPID kAttachmentsItem = 0x51;
constexpr DISPID kAttachmentsRemove = 0x54;
constexpr DISPID kAttachmentFields = 3;
constexpr DISPID kAttachmentSaveAsFile = 0x68;
constexpr DISPID kAttachmentDelete = 0x69;
constexpr DISPID kAttachmentDisplayName = 0x3001;
constexpr DISPID kAttachmentFileName = 0x3704;
constexpr DISPID kAttachmentType = 0x3705;
constexpr DISPID kAttachmentPathName = 0x3708;

constexpr com::HRESULT MAPI_E_OBJECT_CHANGED = static_cast<com::HRESULT>(0x80040109u);
constexpr com::HRESULT MAPI_E_DISK_ERROR = static_cast<com::HRESULT>(0x80040116u);

// Marked noreturn so that the switch in invoke can call it in one case after another without a
// break and without running into the next case.
[[noreturn]] void raise(com::HRESULT code, const QString& description) {
    throw com::ComError(code, description, QStringLiteral("Outlook"));
}

// Gives an empty Variant for an argument the caller left out, so handlers read by position without
// checking the count. The static keeps the returned reference valid after the call.
const Variant& argAt(const Args& args, size_t index) {
    static const Variant none;
    return index < args.size() ? args[index] : none;
}

// An integer argument; nullopt when it is missing or no number.
std::optional<std::int32_t> intOf(const Variant& value) {
    // Strings are refused before any conversion, so the text "2" counts as no number instead of
    // being parsed as 2.
    if (value.isEmpty() || value.isOmitted() || value.isString() || value.type() == com::VarType::Dispatch)
        return std::nullopt;
    const auto changed = value.changeType(com::VarType::I4);
    if (!changed) return std::nullopt;
    return changed->toI4();
}

// One table of (identifier, kind) per object; store errors become the object model's errors.
template <class T>
class ModelObject : public com::Dispatch {
public:
    using Handler = Variant (*)(T&, const Args&);
    using Table = std::map<std::pair<DISPID, InvokeKind>, Handler>;

    // Identifier and kind are looked up together, so the same number can serve a get and a put, as
    // kItemSubject does. A kind without an entry, such as a property get of kItemSave, is an
    // unknown member.
    Variant invoke(DISPID id, InvokeKind kind, const Args& args) override {
        // Built once for each object class, at its first call, and shared by all its instances.
        // That works because the handlers capture nothing and receive their object as a parameter.
        static const Table table = T::table();
        const auto it = table.find({id, kind});
        if (it == table.end()) raise(com::DISP_E_MEMBERNOTFOUND, QStringLiteral("Unknown member %1").arg(id));
        try {
            // Valid only as long as a class passes itself as T, as the three classes below do.
            return it->second(static_cast<T&>(*this), args);
        } catch (const mailstore::MailError& e) {
            using Code = mailstore::MailError::Code;
            switch (e.code()) {
                case Code::NotFound:
                    raise(com::MAPI_E_NOT_FOUND, e.message());
                case Code::Conflict:
                    raise(MAPI_E_OBJECT_CHANGED, e.message());
                case Code::Invalid:
                    raise(com::E_INVALIDARG, e.message());
                case Code::Io:
                    raise(MAPI_E_DISK_ERROR, e.message());
                case Code::Collision:
                    // Has no COM code of its own here: it leaves the switch and is reported as
                    // E_FAIL with the store's message.
                    break;
            }
            raise(com::E_FAIL, e.message());
        }
    }
};

// Keeps the message next to the attachment because deletion goes through the message, by index.
class OutlookAttachment : public ModelObject<OutlookAttachment> {
public:
    static Table table() {
        using A = OutlookAttachment;
        return {
            {{kAttachmentType, InvokeKind::PropertyGet},
             [](A& a, const Args&) {
                 // The link test comes first, so a linked attachment is reported as by reference
                 // whatever its stored type is.
                 if (a.attachment->isLink()) return Variant::fromI4(olByReference);
                 if (a.attachment->type() == mailstore::EmbeddedMessage)
                     return Variant::fromI4(olEmbeddeditem);
                 return Variant::fromI4(olByValue);
             }},
            {{kAttachmentDisplayName, InvokeKind::PropertyGet},
             [](A& a, const Args&) { return Variant::fromString(a.attachment->displayName()); }},
            {{kAttachmentFileName, InvokeKind::PropertyGet},
             [](A& a, const Args&) { return Variant::fromString(a.attachment->fileName()); }},
            {{kAttachmentPathName, InvokeKind::PropertyGet},
             [](A& a, const Args&) {
                 return Variant::fromString(a.attachment->isLink() ? a.attachment->linkPath() : QString());
             }},
            // The suite's own records of the attachment (a description it made), by tag.
            {{kAttachmentFields, InvokeKind::PropertyGet},
             [](A& a, const Args& args) {
                 const auto tag = intOf(argAt(args, 0));
                 if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
                 // The tag arrives signed and is cast back with its bits unchanged: an argument of
                 // -1 asks for tag 0xFFFFFFFF.
                 const auto value = a.attachment->property(static_cast<std::uint32_t>(*tag));
                 // A property that is not there is no error. The empty Variant lets the caller
                 // tell it from a property holding an empty string.
                 return value ? Variant::fromString(*value) : Variant();
             }},
            {{kAttachmentSaveAsFile, InvokeKind::Method},
             [](A& a, const Args& args) -> Variant {
                 const QString path = argAt(args, 0).toString();
                 if (path.isEmpty()) raise(com::E_INVALIDARG, QStringLiteral("No file name given"));
                 a.attachment->saveAsFile(path);
                 return {};
             }},
            {{kAttachmentDelete, InvokeKind::Method},
             [](A& a, const Args&) -> Variant {
                 // Looked up at the moment of deletion. A remembered index would go stale: of
                 // three attachments, removing the first moves the last from index 2 to 1.
                 const int index = a.position();
                 if (index < 0) raise(com::MAPI_E_NOT_FOUND, QStringLiteral("The attachment was removed"));
                 a.message->removeAttachment(index);
                 return {};
             }},
        };
    }
    // Where the attachment stands now: earlier removals move it.
    int position() const {
        // Compares with sameAs, not by pointer, so a match does not depend on the message handing
        // out the same object again. The result counts from 0; -1 means the attachment is no
        // longer in the message.
        for (int i = 0; i < message->attachmentCount(); ++i) {
            const auto at = message->attachment(i);
            if (at && at->sameAs(*attachment)) return i;
        }
        return -1;
    }
    std::shared_ptr<mailstore::Message> message;
    std::shared_ptr<mailstore::Attachment> attachment;
};

// Keeps no list of its own. Count, item and removal ask the message each time, so a collection
// fetched before a removal shows the state after it.
class OutlookAttachments : public ModelObject<OutlookAttachments> {
public:
    static Table table() {
        using A = OutlookAttachments;
        return {
            {{kAttachmentsCount, InvokeKind::PropertyGet},
             [](A& a, const Args&) { return Variant::fromI4(a.message->attachmentCount()); }},
            {{kAttachmentsItem, InvokeKind::Method},
             [](A& a, const Args& args) {
                 const auto index = intOf(argAt(args, 0));
                 // Callers count from 1 and the store from 0, so item 1 is attachment 0. A missing
                 // or non-numeric argument gives null and ends in the same DISP_E_BADINDEX as an
                 // unknown index.
                 auto attachment = index ? a.message->attachment(*index - 1) : nullptr;
                 if (!attachment) raise(com::DISP_E_BADINDEX, QStringLiteral("No such attachment"));
                 auto object = std::make_shared<OutlookAttachment>();
                 object->message = a.message;
                 object->attachment = std::move(attachment);
                 return Variant::fromDispatch(com::DispatchRef(object));
             }},
            {{kAttachmentsRemove, InvokeKind::Method},
             [](A& a, const Args& args) -> Variant {
                 // A missing or non-numeric argument becomes 0, which the range check refuses.
                 // With two attachments, 1 and 2 pass as store indexes 0 and 1, and 3 is refused.
                 const std::int32_t i = intOf(argAt(args, 0)).value_or(0);
                 if (i < 1 || i > a.message->attachmentCount())
                     raise(com::DISP_E_BADINDEX, QStringLiteral("No attachment %1").arg(i));
                 a.message->removeAttachment(i - 1);
                 return {};
             }},
        };
    }
    std::shared_ptr<mailstore::Message> message;
};

class OutlookMailItem : public ModelObject<OutlookMailItem>, public mailstore::StoreMessageSource {
public:
    static Table table() {
        using A = OutlookMailItem;
        return {
            {{kItemAttachments, InvokeKind::PropertyGet},
             [](A& a, const Args&) {
                 auto object = std::make_shared<OutlookAttachments>();
                 object->message = a.message;
                 return Variant::fromDispatch(com::DispatchRef(object));
             }},
            {{kItemSubject, InvokeKind::PropertyGet},
             [](A& a, const Args&) { return Variant::fromString(a.subject()); }},
            {{kItemSubject, InvokeKind::PropertyPut},
             [](A& a, const Args& args) -> Variant {
                 const QString subject = argAt(args, 0).toString();
                 // Putting back the subject that was read does not touch the message.
                 if (subject != a.subject()) a.message->setSubject(subject);
                 return {};
             }},
            {{kItemSave, InvokeKind::Method},
             [](A& a, const Args&) -> Variant {
                 a.message->save();
                 return {};
             }},
        };
    }
    std::shared_ptr<com::Dispatch> queryInterface(const QString& iid) override {
        // Compared without regard to case, since the hexadecimal digits of an interface identifier
        // may be written either way.
        if (iid.compare(QLatin1String(mailstore::StoreMessageSourceIid), Qt::CaseInsensitive) == 0)
            return shared_from_this();
        return {};
    }
    std::shared_ptr<mailstore::Message> storeMessage() const override { return message; }
    // A subject put before wins over the mail's own.
    QString subject() const { return message->property(mailstore::tags::Subject).value_or(QString()); }
    std::shared_ptr<mailstore::Message> message;
};

}  // namespace

// The item holds a share of the message, and so do the collection and attachment objects fetched
// from it, so those keep working after the item itself is released.
com::DispatchRef MailItemFor(std::shared_ptr<mailstore::Message> message) {
    auto item = std::make_shared<OutlookMailItem>();
    item->message = std::move(message);
    return com::DispatchRef(item);
}

}  // namespace platform::outlook
