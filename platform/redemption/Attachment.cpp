/*
 * Serves late-bound calls on a message's attachment collection and on single attachments.
 * RdoObject::invoke finds a handler in one of the two tables by dispatch id and call kind, and the
 * handler works directly on the mailstore objects. The collection wraps an attachment in a new
 * RdoAttachment on each fetch or add, and the views share the message and attachment pointers, so
 * a change made through one view is made on the shared attachment. Callers count attachments from
 * 1, the message from 0.
 */
#include <QFile>

#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

// Add switches on the caller's number with the mailstore values as cases, and the Type property
// returns the mailstore value unconverted. The two sets of numbers must therefore stay equal, and
// a difference stops the build here.
static_assert(mailstore::ByValue == ATTACH_BY_VALUE && mailstore::ByReference == ATTACH_BY_REFERENCE &&
              mailstore::ByReferenceOnly == ATTACH_BY_REF_ONLY &&
              mailstore::EmbeddedMessage == ATTACH_EMBEDDED_MSG);

// Index 1 asks the message for attachment 0. There is no range check first: a null answer from the
// message is what becomes DISP_E_BADINDEX.
Variant RdoAttachments::item(std::int32_t index) {
    auto attachment = message->attachment(index - 1);
    if (!attachment) raise(com::DISP_E_BADINDEX, QStringLiteral("No attachment %1").arg(index));
    auto object = std::make_shared<RdoAttachment>();
    object->message = message;
    object->attachment = attachment;
    return dispatchOf(object);
}

// Item is reachable under two ids, as a method and as a property get, and both go through item().
RdoAttachments::Table RdoAttachments::table() {
    using A = RdoAttachments;
    return {
        {{DISPID_ATTACHMENTS_COUNT, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromI4(a.message->attachmentCount()); }},
        {{DISPID_ATTACHMENTS_ITEM, InvokeKind::Method},
         [](A& a, const Args& args) { return a.item(argInt(args, 0)); }},
        {{DISPID_ATTACHMENTS_ITEMPROPERTY, InvokeKind::PropertyGet},
         [](A& a, const Args& args) { return a.item(argInt(args, 0)); }},
        {{DISPID_ATTACHMENTS_REMOVE, InvokeKind::Method},
         [](A& a, const Args& args) -> Variant {
             const std::int32_t i = argInt(args, 0);
             // A left-out index reads as 0 and is refused here, before the message is touched.
             // With three attachments, 1 to 3 pass and reach the message as 0 to 2.
             if (i < 1 || i > a.message->attachmentCount())
                 raise(com::DISP_E_BADINDEX, QStringLiteral("No attachment %1").arg(i));
             a.message->removeAttachment(i - 1);
             return {};
         }},
        // Add(source, type, position, display name). Attachments are appended; nothing reads
        // their order after an add.
        {{DISPID_ATTACHMENTS_ADD, InvokeKind::Method},
         [](A& a, const Args& args) {
             const QString source = argString(args, 0);
             // Only a left-out or empty type means by value; an explicit 0 is kept and ends in the
             // default case as unsupported.
             const std::int32_t type = argInt(args, 1, mailstore::ByValue);
             const QString displayName = argString(args, 3);
             if (source.isEmpty()) raise(com::E_INVALIDARG, QStringLiteral("No attachment source given"));
             std::shared_ptr<mailstore::Attachment> added;
             switch (type) {
                 case mailstore::ByValue:
                     added = a.message->addAttachmentByValue(source, displayName);
                     break;
                 case mailstore::ByReference:
                 case mailstore::ByReferenceOnly:
                     added = a.message->addAttachmentByReference(source, displayName);
                     break;
                 case mailstore::EmbeddedMessage: {
                     // For an embedded message the source is the path of a file whose bytes are
                     // read whole into memory. A file that cannot be opened raises before the
                     // message is changed.
                     QFile file(source);
                     if (!file.open(QIODevice::ReadOnly))
                         raise(MAPI_E_DISK_ERROR, QStringLiteral("Cannot read %1").arg(source));
                     added = a.message->addEmbeddedMessage(file.readAll(), displayName);
                     break;
                 }
                 default:
                     raise(com::E_INVALIDARG, QStringLiteral("Unsupported attachment type %1").arg(type));
             }
             // The new attachment is returned as a view, so the caller can go on to set fields on
             // it without looking it up by index.
             auto object = std::make_shared<RdoAttachment>();
             object->message = a.message;
             object->attachment = added;
             return dispatchOf(object);
         }},
    };
}

RdoAttachment::Table RdoAttachment::table() {
    using A = RdoAttachment;
    return {
        {{DISPID_ATTACHMENT_FIELDS, InvokeKind::PropertyGet},
         [](A& a, const Args& args) {
             const auto tag = tagOf(arg(args, 0));
             // A name that yields no tag reads as empty, the same answer as for an absent
             // property. The put below raises instead, as there would be nowhere to store the
             // value.
             return tag ? textOrEmpty(a.attachment->property(*tag)) : Variant();
         }},
        {{DISPID_ATTACHMENT_FIELDS, InvokeKind::PropertyPut},
         [](A& a, const Args& args) -> Variant {
             const auto tag = tagOf(arg(args, 0));
             if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
             a.attachment->setProperty(*tag, arg(args, 1).toString());
             return {};
         }},
        // The attachment already lives in the message's state; the message save writes it.
        {{DISPID_ATTACHMENT_SAVE, InvokeKind::Method},
         [](A& a, const Args&) -> Variant {
             // This call writes nothing; it only tells the caller when the attachment behind this
             // view has since been removed.
             if (a.attachment->isRemoved())
                 raise(com::MAPI_E_NOT_FOUND, QStringLiteral("The attachment was removed"));
             return {};
         }},
        {{DISPID_ATTACHMENT_PATHNAME, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromString(a.attachment->linkPath()); }},
        {{DISPID_ATTACHMENT_TYPE, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromI4(a.attachment->type()); }},
        {{DISPID_ATTACHMENT_SAVEASFILE, InvokeKind::Method},
         [](A& a, const Args& args) -> Variant {
             const QString path = argString(args, 0);
             if (path.isEmpty()) raise(com::E_INVALIDARG, QStringLiteral("No file name given"));
             a.attachment->saveAsFile(path);
             return {};
         }},
        {{DISPID_ATTACHMENT_CONTENTS, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromBytes(a.attachment->contents()); }},
        {{DISPID_ATTACHMENT_CONTENTS, InvokeKind::PropertyPut},
         [](A& a, const Args& args) -> Variant {
             a.attachment->setContents(arg(args, 0).toBytes());
             return {};
         }},
        {{DISPID_ATTACHMENT_SIZE, InvokeKind::PropertyGet},
         [](A& a, const Args&) {
             // The size is 64-bit but the variant carries 32 bits, so larger sizes are capped:
             // 3221225472 bytes are reported as 2147483647, where a plain cast would turn
             // negative.
             return Variant::fromI4(std::int32_t(std::min<qint64>(a.attachment->size(), INT32_MAX)));
         }},
        {{DISPID_ATTACHMENT_DISPLAYNAME, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromString(a.attachment->displayName()); }},
        {{DISPID_ATTACHMENT_FILENAME, InvokeKind::PropertyGet},
         [](A& a, const Args&) { return Variant::fromString(a.attachment->fileName()); }},
    };
}

}  // namespace platform::redemption
