// The header reading of the processing context.

#include "common/engine/MessageHeaderText.h"
#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/engine/TextCompare.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/com/ComError.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::ComError;
using platform::com::DispatchRef;
using platform::com::DISPID;
using platform::com::InvokeKind;
using platform::com::Variant;
using platform::com::VarType;
using namespace platform::redemption;

namespace {

// The MAPI schema's name of a property tag.
QString dasl(std::uint32_t tag) {
    return QLatin1String(DASL_PROPTAG_PREFIX) +
           QString::number(tag, 16).rightJustified(8, QLatin1Char('0')).toUpper();
}

const QString kSenderName = dasl(PR_SENDER_NAME_W);
const QString kSenderAddressType = dasl(PR_SENDER_ADDRTYPE_W);
const QString kSenderEmailAddress = dasl(PR_SENDER_EMAIL_ADDRESS_W);
const QString kTransportHeaders = dasl(PR_TRANSPORT_MESSAGE_HEADERS);
const QString kDisplayTo = dasl(PR_DISPLAY_TO_W);
const QString kSmtpAddress = dasl(PR_SMTP_ADDRESS);
const QString kEmailAddress = dasl(PR_EMAIL_ADDRESS);
const QString kDisplayName = QLatin1String(DASL_DISPLAYNAME);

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
        // Every header call is guarded on its own: a field that cannot be read keeps its value.
    }
}

}  // namespace

std::int32_t COutlookMailProcessor::ReadMessageHeader(const DispatchRef& message) {
    ResetMessageData(0);

    guarded([&] { subject = CRdoDispatch::GetString0(message).trimmed(); });
    guarded([&] {
        Variant value;
        message.getProperty(DISPID_MESSAGE_RECEIVEDTIME, value);
        if (value.isEmpty()) return;
        const std::optional<Variant> date = value.changeType(VarType::Date);
        if (!date) throw ComError(platform::com::DISP_E_TYPEMISMATCH);
        receivedTime = date->rawDouble();
    });

    guarded([&] { senderName = propertyText(message, DISPID_MESSAGE_FIELDS, kSenderName).trimmed(); });
    if (senderName.isEmpty()) guarded([&] { senderName = CRdoMail::GetSenderName(message).trimmed(); });

    QString addressType;
    guarded(
        [&] { addressType = propertyText(message, DISPID_MESSAGE_FIELDS, kSenderAddressType).trimmed(); });

    if (EqualsIgnoringCase(addressType, QStringLiteral("SMTP"))) {
        guarded([&] { senderAddress = propertyText(message, DISPID_MESSAGE_FIELDS, kSenderEmailAddress); });
    } else {
        // Only a From header names the sender; without one the message's own address does,
        // never the header block itself.
        QString headers;
        guarded([&] {
            Variant value;
            message.getProperty(DISPID_MESSAGE_FIELDS, value, {Variant::fromString(kTransportHeaders)});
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
        guarded([&] {
            receivedByName = FirstDisplayToName(propertyText(message, DISPID_MESSAGE_FIELDS, kDisplayTo));
        });
    }

    DispatchRef recipients;
    guarded([&] { message.getProperty(DISPID_MESSAGE_RECIPIENTS, recipients); });
    if (recipients) {
        // One guard for the whole walk: a failure ends it with both lists as far as they got,
        // and still parallel, since a recipient's name and address are appended together.
        guarded([&] {
            std::int32_t count = 0;
            recipients.getProperty(DISPID_RECIPIENTS_COUNT, count);
            for (std::int32_t i = 1; i <= count; ++i) {
                Variant fetched;
                recipients.invoke(DISPID_RECIPIENTS_ITEM, InvokeKind::Method, {Variant::fromI4(i)}, fetched);
                const DispatchRef recipient = fetched.toDispatch();
                if (!recipient) continue;
                const QString name = propertyText(recipient, DISPID_RECIPIENT_FIELDS, kDisplayName).trimmed();
                QString address = propertyText(recipient, DISPID_RECIPIENT_FIELDS, kSmtpAddress).trimmed();
                if (address.isEmpty())
                    address = propertyText(recipient, DISPID_RECIPIENT_FIELDS, kEmailAddress).trimmed();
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
