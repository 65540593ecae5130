#include "platform/redemption/Rdo_p.h"

namespace platform::redemption {

namespace {
std::shared_ptr<mailstore::Folder> targetFolder(const Args& a) {
    auto* folder = dynamic_cast<RdoFolder*>(arg(a, 0).toDispatch().get());
    if (!folder) raise(com::E_INVALIDARG, QStringLiteral("The target is not a folder"));
    return folder->folder;
}
}  // namespace

RdoMessage::Table RdoMessage::table() {
    using M = RdoMessage;
    return {
        {{0, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->subject()); }},
        {{2, InvokeKind::Method},
         [](M& m, const Args& a) {
             const int id = m.message->folder()->store()->namedPropertyId(argString(a, 0), argString(a, 1));
             return Variant::fromI4(static_cast<std::int32_t>((std::uint32_t(id) << 16) | 0x001Fu));
         }},
        {{3, InvokeKind::PropertyGet},
         [](M& m, const Args& a) {
             const auto tag = tagOf(arg(a, 0));
             return tag ? textOrEmpty(m.message->property(*tag)) : Variant();
         }},
        {{3, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             const auto tag = tagOf(arg(a, 0));
             if (!tag) raise(com::E_INVALIDARG, QStringLiteral("No property tag given"));
             m.message->setProperty(*tag, arg(a, 1).toString());
             return {};
         }},
        {{5, InvokeKind::Method},
         [](M& m, const Args& a) { return m.session->messageObject(m.message->copyTo(*targetFolder(a))); }},
        {{6, InvokeKind::Method},
         [](M& m, const Args&) -> Variant {
             m.message->save();
             return {};
         }},
        {{23, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromI4(m.message->flagIcon()); }},
        {{23, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             m.message->setFlagIcon(argInt(a, 0));
             return {};
         }},
        {{25, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromI4(m.message->flagStatus()); }},
        {{25, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             m.message->setFlagStatus(argInt(a, 0));
             return {};
         }},
        {{38, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->receivedByName()); }},
        {{41, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             const QDateTime when = m.message->receivedTime();
             return when.isValid() ? Variant::fromDate(com::OleDateTime(when)) : Variant::null();
         }},
        {{50, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->senderAddress()); }},
        {{52, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromString(m.message->senderName()); }},
        {{65, InvokeKind::PropertyGet},
         [](M& m, const Args&) { return Variant::fromBool(m.message->unread()); }},
        {{65, InvokeKind::PropertyPut},
         [](M& m, const Args& a) -> Variant {
             m.message->setUnread(arg(a, 0).toBool());
             return {};
         }},
        {{68, InvokeKind::Method},
         [](M& m, const Args& a) { return m.session->messageObject(m.message->moveTo(*targetFolder(a))); }},
        {{73, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             auto object = std::make_shared<RdoAttachments>();
             object->message = m.message;
             return dispatchOf(object);
         }},
        {{77, InvokeKind::PropertyGet},
         [](M& m, const Args&) {
             auto object = std::make_shared<RdoRecipients>();
             object->recipients = m.message->recipients();
             return dispatchOf(object);
         }},
        {{1007, InvokeKind::PropertyGet}, [](M& m, const Args&) { return dispatchOf(m.session); }},
    };
}

RdoRecipients::Table RdoRecipients::table() {
    return {
        {{80, InvokeKind::PropertyGet},
         [](RdoRecipients& r, const Args&) { return Variant::fromI4(std::int32_t(r.recipients.size())); }},
        {{4, InvokeKind::Method},
         [](RdoRecipients& r, const Args& a) {
             const std::int32_t i = argInt(a, 0);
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
        {{1, InvokeKind::PropertyGet},
         [](RdoRecipient& r, const Args& a) -> Variant {
             const Variant& name = arg(a, 0);
             if (name.isString() &&
                 name.rawString().compare(QLatin1String("DAV:displayname"), Qt::CaseInsensitive) == 0)
                 return Variant::fromString(r.recipient.name);
             const auto tag = tagOf(name);
             if (!tag) return {};
             switch (mailstore::tags::unicodeForm(*tag)) {
                 case 0x39FE001F:
                 case 0x3003001F:
                     return Variant::fromString(r.recipient.address);
                 case 0x3001001F:
                     return Variant::fromString(r.recipient.name);
                 case 0x3002001F:
                     return Variant::fromString(QStringLiteral("SMTP"));
                 case 0x0C150003:
                     return Variant::fromI4(r.recipient.type);
                 default:
                     return {};
             }
         }},
    };
}

}  // namespace platform::redemption
