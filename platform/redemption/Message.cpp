/*
 * Serves a message, its recipient list and single recipients. Message handlers pass straight
 * through to the shared mailstore message, and CopyTo and Move return the resulting message as a
 * new object from the session. Attachments are handed out as views on the same message, while
 * recipients are copies taken when the list is read. Property access goes through tagOf, so a tag
 * can be given by schema name or as an integer.
 */
#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

namespace {
// Finds the mailstore folder behind the first argument of CopyTo and Move. The cast gives null
// both for an empty object reference and for an object of another kind, so either raises
// E_INVALIDARG before the message is copied or moved.
std::shared_ptr<mailstore::Folder> targetFolder(const Args& a) {
    auto* folder = dynamic_cast<RdoFolder*>(arg(a, 0).toDispatch().get());
    if (!folder) raise(com::E_INVALIDARG, QStringLiteral("The target is not a folder"));
    return folder->folder;
}
}  // namespace

RdoMessage::Table RdoMessage::table() {
    using M = RdoMessage;
    return {
        {{DISPID_MESSAGE_SUBJECT, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->subject()); }},
        {{DISPID_MESSAGE_GETIDSFROMNAMES, InvokeKind::Method},
         [](M& m, const Args& a) {
             const int id = m.message->folder()->store()->namedPropertyId(argString(a, 0), argString(a, 1));
             // Builds a tag from the id in the upper 16 bits and the text type in the lower. Id
             // 0x8001 gives 0x8001001F, which leaves as the I4 value -2147418081; passed back to
             // Fields, tagOf restores the same tag. The shift is done unsigned because such ids
             // reach the sign bit.
             return Variant::fromI4(static_cast<std::int32_t>((std::uint32_t(id) << 16) | PT_UNICODE));
         }},
        {{DISPID_MESSAGE_FIELDS, InvokeKind::PropertyGet},
         [](M& m, const Args& a) {
             const auto tag = tagOf(arg(a, 0));
             // An unreadable name and an absent property both read as empty, so a caller cannot
             // tell them apart here.
             return tag ? textOrEmpty(m.message->property(*tag)) : Variant();
         }},
        {{DISPID_MESSAGE_FIELDS, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             const auto tag = tagOf(arg(a, 0));
             if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
             // The value is stored as text whatever type the caller passed.
             m.message->setProperty(*tag, arg(a, 1).toString());
             return {};
         }},
        {{DISPID_MESSAGE_COPYTO, InvokeKind::Method},
         [](M& m, const Args& a) { return m.session->messageObject(m.message->copyTo(*targetFolder(a))); }},
        {{DISPID_MESSAGE_SAVE, InvokeKind::Method},
         [](M& m, const Args&) -> Variant {
             m.message->save();
             return {};
         }},
        {{DISPID_MESSAGE_FLAGICON, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromI4(m.message->flagIcon()); }},
        {{DISPID_MESSAGE_FLAGICON, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             // A left-out or empty value reads as 0, so such a put sets the icon to 0.
             m.message->setFlagIcon(argInt(a, 0));
             return {};
         }},
        {{DISPID_MESSAGE_FLAGSTATUS, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromI4(m.message->flagStatus()); }},
        {{DISPID_MESSAGE_FLAGSTATUS, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             m.message->setFlagStatus(argInt(a, 0));
             return {};
         }},
        {{DISPID_MESSAGE_RECEIVEDBYNAME, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->receivedByName()); }},
        {{DISPID_MESSAGE_RECEIVEDTIME, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             const QDateTime when = m.message->receivedTime();
             // A message without a valid time answers Null, not an empty variant as an absent
             // property does, so callers have to test for Null before using the date.
             return when.isValid() ? Variant::fromDate(com::OleDateTime(when)) : Variant::null();
         }},
        {{DISPID_MESSAGE_SENDEREMAILADDRESS, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->senderAddress()); }},
        {{DISPID_MESSAGE_SENDERNAME, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->senderName()); }},
        {{DISPID_MESSAGE_UNREAD, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromBool(m.message->unread()); }},
        {{DISPID_MESSAGE_UNREAD, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             m.message->setUnread(arg(a, 0).toBool());
             return {};
         }},
        {{DISPID_MESSAGE_MOVE, InvokeKind::Method},
         [](M& m, const Args& a) { return m.session->messageObject(m.message->moveTo(*targetFolder(a))); }},
        {{DISPID_MESSAGE_ATTACHMENTS, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             auto object = std::make_shared<RdoAttachments>();
             object->message = m.message;
             return dispatchOf(object);
         }},
        {{DISPID_MESSAGE_RECIPIENTS, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             auto object = std::make_shared<RdoRecipients>();
             // The list is copied at this moment; a caller holding it does not see recipients
             // changed later.
             object->recipients = m.message->recipients();
             return dispatchOf(object);
         }},
        {{DISPID_MESSAGE_SESSION, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return dispatchOf(m.session); }},
    };
}

RdoRecipients::Table RdoRecipients::table() {
    return {
        {{DISPID_RECIPIENTS_COUNT, InvokeKind::PropertyGet},
         [](RdoRecipients& r, const Args&) { return Variant::fromI4(std::int32_t(r.recipients.size())); }},
        {{DISPID_RECIPIENTS_ITEM, InvokeKind::Method},
         [](RdoRecipients& r, const Args& a) {
             const std::int32_t i = argInt(a, 0);
             // The test for i < 1 is needed for 0, which is also what a left-out index reads as: 0
             // would pass the size check and then index the vector at -1.
             if (i < 1 || size_t(i) > r.recipients.size())
                 raise(com::DISP_E_BADINDEX, QStringLiteral("No recipient %1").arg(i));
             auto object = std::make_shared<RdoRecipient>();
             object->recipient = r.recipients[size_t(i - 1)];
             return dispatchOf(object);
         }},
    };
}

RdoRecipient::Table RdoRecipient::table() {
    return {
        {{DISPID_RECIPIENT_FIELDS, InvokeKind::PropertyGet},
         [](RdoRecipient& r, const Args& a) -> Variant {
             const Variant& name = arg(a, 0);
             // This name holds no tag, so tagOf would give nothing for it; it has to be compared
             // before the tag lookup. The string check comes first because integer arguments are
             // allowed too.
             if (name.isString() &&
                 name.rawString().compare(QLatin1String(DASL_DISPLAYNAME), Qt::CaseInsensitive) == 0)
                 return Variant::fromString(r.recipient.name);
             const auto tag = tagOf(name);
             if (!tag) return {};
             // Tags are brought to their Unicode form first, so the text cases need to list only
             // the _W tags.
             switch (mailstore::tags::unicodeForm(*tag)) {
                 case PR_SMTP_ADDRESS_W:
                 // Both address tags answer with the one address the recipient holds.
                 case PR_EMAIL_ADDRESS_W:
                     return Variant::fromString(r.recipient.address);
                 case PR_DISPLAY_NAME_W:
                     return Variant::fromString(r.recipient.name);
                 case PR_ADDRTYPE_W:
                     // A constant: every recipient is reported as an SMTP one, whatever its
                     // address.
                     return Variant::fromString(QStringLiteral("SMTP"));
                 case PR_RECIPIENT_TYPE:
                     return Variant::fromI4(r.recipient.type);
                 default:
                     // A tag without a case reads as empty and raises nothing.
                     return {};
             }
         }},
    };
}

}  // namespace platform::redemption
