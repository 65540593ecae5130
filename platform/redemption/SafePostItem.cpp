/*
 * Adds files by value to the store message behind a mail item, driven by dispatch identifier. A
 * caller first puts the item into SafePostItem, which asks it for its message; the attachments
 * member then gives a SafeAttachments over that message, and its Add returns a SafeAttachment for
 * naming and tagging the new entry. The objects share one Message through shared pointers, so
 * their changes land in the object the item's owner later saves.
 */
#include "platform/mailstore/StoreMessageSource.h"
#include "platform/redemption/Rdo_p.h"
#include "platform/redemption/Redemption.h"

namespace platform::redemption {
namespace {

// The safe post item's own members: it wraps the mail client's item and adds files to it.
constexpr DISPID kSafeItem = 0xBADBAE;
constexpr DISPID kSafeAttachments = 0xF815;
constexpr DISPID kSafeAttachmentsAdd = 101;
constexpr DISPID kSafeAttachmentDisplayName = 0x3001;
constexpr DISPID kSafeAttachmentFields = 4;

// The item is asked by interface id for a StoreMessageSource, and the answer is then cast in C++
// to reach storeMessage(). A value that is no object, or an object whose answer is no such source,
// ends in null, which the kSafeItem put turns into E_INVALIDARG.
std::shared_ptr<mailstore::Message> messageOf(const Variant& item) {
    if (item.type() != com::VarType::Dispatch) return {};
    const com::DispatchRef source =
        item.toDispatch().queryInterface(QString::fromLatin1(mailstore::StoreMessageSourceIid));
    const auto* offered = dynamic_cast<const mailstore::StoreMessageSource*>(source.get());
    return offered ? offered->storeMessage() : nullptr;
}

class SafeAttachment : public RdoObject<SafeAttachment> {
public:
    static Table table() {
        using A = SafeAttachment;
        return {
            {{kSafeAttachmentDisplayName, InvokeKind::PropertyGet},
             [](A& a, const Args&) { return Variant::fromString(a.attachment->displayName()); }},
            {{kSafeAttachmentDisplayName, InvokeKind::PropertyPut},
             [](A& a, const Args& args) -> Variant {
                 a.attachment->setProperty(PR_DISPLAY_NAME_W, argString(args, 0));
                 return {};
             }},
            {{kSafeAttachmentFields, InvokeKind::PropertyGet},
             [](A& a, const Args& args) {
                 const auto tag = tagOf(arg(args, 0));
                 // Without a usable tag the read gives an empty Variant, whereas the put below
                 // raises E_INVALIDARG.
                 return tag ? textOrEmpty(a.attachment->property(*tag)) : Variant();
             }},
            {{kSafeAttachmentFields, InvokeKind::PropertyPut},
             [](A& a, const Args& args) -> Variant {
                 const auto tag = tagOf(arg(args, 0));
                 if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
                 // In this indexed put the value follows the index: argument 0 is the tag,
                 // argument 1 the text.
                 a.attachment->setProperty(*tag, argString(args, 1));
                 return {};
             }},
        };
    }
    std::shared_ptr<mailstore::Message> message;  // keeps the message alive for the view
    std::shared_ptr<mailstore::Attachment> attachment;
};

class SafeAttachments : public RdoObject<SafeAttachments> {
public:
    static Table table() {
        using A = SafeAttachments;
        return {
            // Add(path, type, position, display name): the file's bytes are copied into the
            // message now, so the file may go once the add returned. Only files by value.
            {{kSafeAttachmentsAdd, InvokeKind::Method},
             [](A& a, const Args& args) {
                 const QString source = argString(args, 0);
                 const std::int32_t type = argInt(args, 1, ATTACH_BY_VALUE);
                 // Both refusals come before addAttachmentByValue, so a refused call leaves the
                 // message unchanged. Argument 2, the position, is not read.
                 if (source.isEmpty()) raise(com::E_INVALIDARG, QStringLiteral("No attachment source given"));
                 if (type != ATTACH_BY_VALUE)
                     raise(com::E_INVALIDARG, QStringLiteral("Unsupported attachment type %1").arg(type));
                 auto object = std::make_shared<SafeAttachment>();
                 object->message = a.message;
                 object->attachment = a.message->addAttachmentByValue(source, argString(args, 3));
                 return dispatchOf(object);
             }},
        };
    }
    std::shared_ptr<mailstore::Message> message;
};

// Works on the store message the wrapped item offers; the item's own save writes the changes.
class SafePostItem : public RdoObject<SafePostItem> {
public:
    static Table table() {
        using A = SafePostItem;
        return {
            {{kSafeItem, InvokeKind::PropertyPut},
             [](A& a, const Args& args) -> Variant {
                 auto message = messageOf(arg(args, 0));
                 if (!message) raise(com::E_INVALIDARG, QStringLiteral("The item offers no store message"));
                 // Replaced only after the check, so a refused item leaves the earlier message
                 // wrapped. A SafeAttachments handed out before keeps its own pointer to the
                 // former message.
                 a.message = std::move(message);
                 return {};
             }},
            {{kSafeAttachments, InvokeKind::PropertyGet},
             [](A& a, const Args&) {
                 // SafeAttachments uses its message without a null check and relies on this one.
                 if (!a.message) raise(MAPI_E_NOT_INITIALIZED, QStringLiteral("No item is wrapped"));
                 auto object = std::make_shared<SafeAttachments>();
                 object->message = a.message;
                 return dispatchOf(object);
             }},
        };
    }
    std::shared_ptr<mailstore::Message> message;
};

}  // namespace

// Stands outside the unnamed namespace because Registration.cpp declares it by this signature and
// registers it as the class factory.
std::shared_ptr<com::Dispatch> createSafePostItem() { return std::make_shared<SafePostItem>(); }

}  // namespace platform::redemption
