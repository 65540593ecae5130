#include "common/engine/RdoMail.h"

using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;

namespace {

QString textProperty(const DispatchRef& object, platform::com::DISPID id) {
    QString text;
    object.getProperty(id, text);
    return text;
}

}  // namespace

void CRdoMail::Save(const DispatchRef& item) { item.call(6, InvokeKind::Method); }

QString CRdoMail::GetString38(const DispatchRef& message) { return textProperty(message, 38); }

QString CRdoMail::GetSenderEmailAddress(const DispatchRef& message) { return textProperty(message, 50); }

QString CRdoMail::GetSenderName(const DispatchRef& message) { return textProperty(message, 52); }

std::int32_t CRdoMail::GetUnRead(const DispatchRef& message) {
    bool unread = false;
    message.getProperty(65, unread);
    return unread ? 1 : 0;
}

QString CRdoAttachment::GetDisplayName(const DispatchRef& attachment) {
    return textProperty(attachment, 103);
}

QString CRdoAttachment::GetFileName(const DispatchRef& attachment) { return textProperty(attachment, 104); }

void CRdoAttachment::SaveAsFile(const DispatchRef& attachment, const QString& path) {
    attachment.call(11, InvokeKind::Method, {Variant::fromString(path)});
}
