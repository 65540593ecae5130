/*
 * Reads and calls members of late-bound message and attachment objects by fixed dispatch ID, so no
 * member is looked up by name here. The text getters all go through textProperty, while Save and
 * SaveAsFile are method calls whose result is not read.
 */
#include "common/engine/RdoMail.h"

#include "platform/redemption/RdoDispIds.h"

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// The text starts out empty, so a read that stores nothing in the out parameter comes back as an
// empty string.
QString textProperty(const DispatchRef& object, platform::com::DISPID id) {
    QString text;
    object.getProperty(id, text);
    return text;
}

}  // namespace

void CRdoMail::Save(const DispatchRef& item) { item.call(DISPID_MESSAGE_SAVE, InvokeKind::Method); }

QString CRdoMail::GetString38(const DispatchRef& message) {
    return textProperty(message, DISPID_MESSAGE_RECEIVEDBYNAME);
}

QString CRdoMail::GetSenderEmailAddress(const DispatchRef& message) {
    return textProperty(message, DISPID_MESSAGE_SENDEREMAILADDRESS);
}

QString CRdoMail::GetSenderName(const DispatchRef& message) {
    return textProperty(message, DISPID_MESSAGE_SENDERNAME);
}

std::int32_t CRdoMail::GetUnRead(const DispatchRef& message) {
    // Preset to read, so a call that stores nothing yields 0.
    bool unread = false;
    message.getProperty(DISPID_MESSAGE_UNREAD, unread);
    return unread ? 1 : 0;
}

QString CRdoAttachment::GetDisplayName(const DispatchRef& attachment) {
    return textProperty(attachment, DISPID_ATTACHMENT_DISPLAYNAME);
}

QString CRdoAttachment::GetFileName(const DispatchRef& attachment) {
    return textProperty(attachment, DISPID_ATTACHMENT_FILENAME);
}

void CRdoAttachment::SaveAsFile(const DispatchRef& attachment, const QString& path) {
    attachment.call(DISPID_ATTACHMENT_SAVEASFILE, InvokeKind::Method, {Variant::fromString(path)});
}
