/*
 * Wraps single calls on session objects so that a ComError turns into an empty object, a fallback
 * number, empty text or false. Callers can go on with the next attachment or message after one
 * call fails, but they cannot tell a failed read from a value that is really empty. Other
 * exception types are not caught and pass through.
 */
#include "VelkoRunNowPro/MailCalls.h"

#include "platform/redemption/RdoDispIds.h"

using namespace platform::redemption;
using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace mailcalls {

DispatchRef ObjectProperty(const DispatchRef& object, DISPID id) {
    DispatchRef out;
    try {
        object.getProperty(id, out);
    } catch (const ComError&) {
        // A call that fails after touching the output must not hand back a half-set object.
        out.release();
    }
    return out;
}

std::int32_t IntProperty(const DispatchRef& object, DISPID id, std::int32_t fallback) {
    std::int32_t out = fallback;
    try {
        object.getProperty(id, out);
    } catch (const ComError&) {
        // Put back in case the failed call had already written to it.
        out = fallback;
    }
    return out;
}

QString TextProperty(const DispatchRef& object, DISPID id) {
    QString out;
    try {
        object.getProperty(id, out);
    } catch (const ComError&) {
        out.clear();
    }
    return out;
}

QString AttachmentText(const DispatchRef& attachment, std::uint32_t tag) {
    Variant value;
    try {
        // The tag goes over as a signed 32-bit number, so one of 0x80000000 or above arrives
        // negative with the same bits.
        attachment.invoke(DISPID_ATTACHMENT_FIELDS, InvokeKind::PropertyGet,
                          {Variant::fromI4(std::int32_t(tag))}, value);
    } catch (const ComError&) {
        return {};
    }
    // Values of another type, such as a number, read as empty text and are not converted.
    return value.isString() ? value.rawString() : QString();
}

bool PutAttachmentText(const DispatchRef& attachment, std::uint32_t tag, const QString& value) {
    try {
        attachment.putProperty(DISPID_ATTACHMENT_FIELDS,
                               {Variant::fromI4(std::int32_t(tag)), Variant::fromString(value)});
    } catch (const ComError&) {
        return false;
    }
    return true;
}

DispatchRef AttachmentAt(const DispatchRef& attachments, std::int32_t index, bool asProperty) {
    Variant got;
    try {
        if (asProperty)
            attachments.invoke(DISPID_ATTACHMENTS_ITEMPROPERTY, InvokeKind::PropertyGet,
                               {Variant::fromI4(index)}, got);
        else
            attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method, {Variant::fromI4(index)}, got);
    } catch (const ComError&) {
        return {};
    }
    // An answer that is not an object gives an empty reference, the same as a failed call, so
    // callers need only one check.
    return got.type() == platform::com::VarType::Dispatch ? got.toDispatch() : DispatchRef();
}

bool RemoveAttachment(const DispatchRef& attachments, std::int32_t index) {
    if (attachments.isNull()) return false;
    try {
        attachments.call(DISPID_ATTACHMENTS_REMOVE, InvokeKind::Method, {Variant::fromI4(index)});
    } catch (const ComError&) {
        return false;
    }
    return true;
}

bool Save(const DispatchRef& object) {
    if (object.isNull()) return false;
    try {
        object.call(DISPID_SAVE, InvokeKind::Method);
    } catch (const ComError&) {
        return false;
    }
    return true;
}

bool AttachFile(const DispatchRef& attachments, const QString& path, const QString& name,
                const QString& contentId) {
    if (attachments.isNull()) return false;
    Variant added;
    try {
        attachments.invoke(DISPID_ATTACHMENTS_ADD, InvokeKind::Method,
                           {Variant::fromString(path), Variant::fromI4(ATTACH_BY_VALUE), Variant::fromI4(1),
                            Variant::fromString(name)},
                           added);
    } catch (const ComError&) {
        return false;
    }
    // The call may succeed without returning an attachment; that counts as a failure, because
    // there would be nothing to name below.
    if (added.type() != platform::com::VarType::Dispatch || added.toDispatch().isNull()) return false;
    const DispatchRef attachment = added.toDispatch();
    // The results are ignored: once the file is attached, a name or content id that cannot be set
    // does not turn the answer to false.
    for (std::uint32_t tag : {PR_DISPLAY_NAME_W, PR_ATTACH_LONG_FILENAME_W, PR_ATTACH_FILENAME_W})
        PutAttachmentText(attachment, tag, name);
    if (!contentId.isEmpty()) PutAttachmentText(attachment, PR_ATTACH_CONTENT_ID_W, contentId);
    Save(attachment);  // the file is in the message's collection already; the message's save keeps it
    return true;
}

}  // namespace mailcalls
