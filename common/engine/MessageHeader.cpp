// The header reading of the processing context.

#include "common/engine/MessageHeaderText.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/engine/TextCompare.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/com/ComError.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;

namespace {

constexpr DISPID kMessageFields = 3;
constexpr DISPID kRecipientFields = 1;
constexpr DISPID kReceivedTime = 41;
constexpr DISPID kRecipients = 77;
constexpr DISPID kCount = 80;
constexpr DISPID kItem = 4;

// The MAPI schema's name of a property tag.
QString dasl(std::uint32_t tag) {
    return QStringLiteral("http://schemas.microsoft.com/mapi/proptag/0x") +
           QString::number(tag, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

const QString kSenderName = dasl(0x0C1A001F);
const QString kSenderAddressType = dasl(0x0C1E001F);
const QString kSenderEmailAddress = dasl(0x0C1F001F);
const QString kTransportHeaders = dasl(0x007D001E);
const QString kDisplayTo = dasl(0x0E04001F);
const QString kSmtpAddress = dasl(0x39FE001E);
const QString kEmailAddress = dasl(0x3003001E);
const QString kDisplayName = QStringLiteral("DAV:displayname");

// A property read by its name, changed to text; a value that will not change counts as a
// failed read.
QString propertyText(const DispatchRef& object, DISPID fields, const QString& name) {
    Variant value;
    object.getProperty(fields, value, {Variant::fromString(name)});
    const std::optional<Variant> text = value.changeType(VarType::BStr);
    if (!text) throw ComError(platform::com::DISP_E_TYPEMISMATCH);
    return text->rawString();
}

// Runs one read on its own: a failure leaves what the read would have set as it was.
template <typename Read>
void guarded(Read read) {
    try {
        read();
    } catch (const ComError&) {
    }
}

}  // namespace

std::int32_t COutlookMailProcessor::ReadMessageHeader(const DispatchRef& message) {
    ResetMessageData(0);

    guarded([&] { subject = CRdoDispatch::GetString0(message).trimmed(); });
    guarded([&] {
        Variant value;
        message.getProperty(kReceivedTime, value);
        if (value.isEmpty()) return;
        const std::optional<Variant> date = value.changeType(VarType::Date);
        if (!date) throw ComError(platform::com::DISP_E_TYPEMISMATCH);
        receivedTime = date->rawDouble();
    });

    guarded([&] { senderName = propertyText(message, kMessageFields, kSenderName).trimmed(); });
    if (senderName.isEmpty()) guarded([&] { senderName = CRdoMail::GetSenderName(message).trimmed(); });

    QString addressType;
    guarded([&] { addressType = propertyText(message, kMessageFields, kSenderAddressType).trimmed(); });

    if (EqualsIgnoringCase(addressType, QStringLiteral("SMTP"))) {
        guarded([&] { senderAddress = propertyText(message, kMessageFields, kSenderEmailAddress); });
    } else {
        // Only a From header names the sender; without one the message's own address does,
        // never the header block itself.
        QString headers;
        guarded([&] {
            Variant value;
            message.getProperty(kMessageFields, value, {Variant::fromString(kTransportHeaders)});
            if (value.isString()) headers = value.rawString();
        });
        const QString fromHeader = SenderAddressFromTransportHeaders(headers);
        if (!fromHeader.isEmpty()) {
            senderAddress = fromHeader;
        } else {
            guarded([&] {
                senderAddress = SenderAddressFromMessageAddress(CRdoMail::GetSenderEmailAddress(message));
            });
        }
    }
    senderAddress = senderAddress.trimmed();

    guarded([&] { receivedByName = CRdoMail::GetString38(message).trimmed(); });
    if (receivedByName.isEmpty()) {
        guarded(
            [&] { receivedByName = FirstDisplayToName(propertyText(message, kMessageFields, kDisplayTo)); });
    }

    DispatchRef recipients;
    guarded([&] { message.getProperty(kRecipients, recipients); });
    if (recipients) {
        // One guard for the whole walk: a failure ends it with both lists as far as they got,
        // and still parallel, since a recipient's name and address are appended together.
        guarded([&] {
            std::int32_t count = 0;
            recipients.getProperty(kCount, count);
            for (std::int32_t i = 1; i <= count; ++i) {
                Variant fetched;
                recipients.invoke(kItem, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
                const DispatchRef recipient = fetched.toDispatch();
                if (!recipient) continue;
                const QString name = propertyText(recipient, kRecipientFields, kDisplayName).trimmed();
                QString address = propertyText(recipient, kRecipientFields, kSmtpAddress).trimmed();
                if (address.isEmpty())
                    address = propertyText(recipient, kRecipientFields, kEmailAddress).trimmed();
                if (receivedByName == name) recipientAddress = address;
                if (!name.isEmpty() || !address.isEmpty()) {
                    recipientNames.append(name);
                    recipientAddresses.append(address);
                }
            }
        });
    }
    return 1;
}
