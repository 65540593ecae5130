/*
 * Feeds COutlookMailProcessor::ReadMessageHeader with fake automation objects and checks the
 * sender, recipients, subject and time it leaves in its public fields. A message offers two
 * sources: properties read by name through its fields collection, and members read by dispatch
 * identifier. The table of cases fills one, both or neither, so that values come from their first
 * source or from a fallback. makeMessage turns a case into the fake object, and one shared test
 * body compares the results. Reads that fail leave values empty, while the return value stays 1.
 */
#include <gtest/gtest.h>

#include "common/engine/OutlookMailProcessor.h"
#include "platform/redemption/RdoDispIds.h"
#include "testsupport/FakeDispatch.h"

namespace {

using fake::Object;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

QString q(const char* text) { return QString::fromUtf8(text); }
Variant text(const char* value) { return Variant::fromString(q(value)); }

// Builds the name of a MAPI property from eight hex digits: four for the property, then four for
// its type, 001F for Unicode text and 001E for 8-bit text. The fake holds properties under this
// full name, so the type digits count too.
QString tag(const char* hex) {
    return QStringLiteral("http://schemas.microsoft.com/mapi/proptag/0x") + q(hex);
}
const QString kSenderName = tag("0C1A001F");
// Decides where the sender's address comes from: SMTP, in large or small letters, leads to
// kSmtpSender, and EX leads to the headers first.
const QString kAddressType = tag("0C1E001F");
const QString kSmtpSender = tag("0C1F001F");
const QString kHeaders = tag("007D001E");
const QString kDisplayTo = tag("0E04001F");
const QString kSmtp = tag("39FE001E");
const QString kEmail = tag("3003001E");
const QString kDisplayName = QStringLiteral("DAV:displayname");

// A null smtp or email means the property is missing, an empty one that it is there without text.
// Either way a recipient without smtp text gets its address from email.
struct Recipient {
    const char* name;
    const char* smtp;
    const char* email;
};

// The cases fill this struct by position, so a new field in the middle shifts the values after it
// in the table. Everything down to failingRecipient is input, the rest is the expected result.
struct HeaderCase {
    const char* label;
    std::map<QString, Variant> fields;  // the message's properties by name
    // In the table 38 gives the received-by name, 50 the sender's address and 52 the sender's
    // name.
    std::map<int, Variant> members;     // further message members by dispatch identifier
    std::vector<Recipient> recipients;
    std::vector<int> failing;  // message members that raise (3 makes every named read fail)
    // Counts from 1, and 0 means that no fetch fails.
    int failingRecipient = 0;  // the recipient whose fetch raises
    // The named property is used first, trimmed. When it is blank the message's own member steps
    // in: two spaces there and " Bob " here give Bob.
    const char* senderName;
    // An SMTP sender keeps its letter case. For an EX sender the From header is searched, and the
    // address in its angle brackets is put in small letters, so X.ORG becomes x.org. Without a
    // From line, or when the headers are not text, the message's own address is used: in small
    // letters if it stood in angle brackets, trimmed and in capitals if it was plain.
    const char* senderAddress;
    // The message's member comes first, and the display list fills in only when that is empty or
    // missing. The part before the first semicolon is taken, so "Carl; Dora; Emil" gives Carl, but
    // with a semicolon at the very start the text stays whole.
    const char* receivedByName;
    // The address of the last recipient whose trimmed name equals receivedByName: with Dora listed
    // twice, the second address replaces the first. Empty names are compared as well, so a
    // recipient without a name matches when receivedByName is empty.
    const char* recipientAddress;
    // names and addresses run in parallel, one entry each per recipient. One of the two may be
    // empty, as for "Only Name"; a recipient with neither gets no entry. Repeated names are kept.
    QStringList names;
    QStringList addresses;
};

fake::DispatchRef makeMessage(const HeaderCase& c) {
    auto message = fake::make();
    message->fields(DISPID_MESSAGE_FIELDS, c.fields);
    for (const auto& [id, value] : c.members) message->get(id, value);
    std::vector<fake::DispatchRef> recipients;
    for (const Recipient& r : c.recipients) {
        auto recipient = fake::make();
        std::map<QString, Variant> values{{kDisplayName, text(r.name)}};
        if (r.smtp) values[kSmtp] = text(r.smtp);
        if (r.email) values[kEmail] = text(r.email);
        recipient->fields(DISPID_RECIPIENT_FIELDS, values);
        recipients.push_back(fake::ref(recipient));
    }
    std::vector<int> failingRecipients;
    if (c.failingRecipient) failingRecipients.push_back(c.failingRecipient);
    message->get(DISPID_MESSAGE_RECIPIENTS,
                 Variant::fromDispatch(fake::ref(fake::collection(
                     recipients, DISPID_RECIPIENTS_COUNT, DISPID_RECIPIENTS_ITEM, failingRecipients))));
    for (int id : c.failing) message->fail(id, InvokeKind::PropertyGet);
    return fake::ref(message);
}

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

class MessageHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(MessageHeader, FillsTheSenderAndRecipientsThroughTheirFallbacks) {
    const HeaderCase& c = GetParam();
    COutlookMailProcessor context;
    // 1 is expected in the failing cases too, so the result does not tell whether anything could
    // be read.
    EXPECT_EQ(context.ReadMessageHeader(makeMessage(c)), 1);
    EXPECT_EQ(context.senderName, q(c.senderName));
    EXPECT_EQ(context.senderAddress, q(c.senderAddress));
    EXPECT_EQ(context.receivedByName, q(c.receivedByName));
    EXPECT_EQ(context.recipientAddress, q(c.recipientAddress));
    EXPECT_EQ(context.recipientNames, c.names);
    EXPECT_EQ(context.recipientAddresses, c.addresses);
}

// With the type EX and no kSmtpSender, the address has to come from the headers or their fallback.
// An empty Variant stands for missing headers.
const std::map<QString, Variant> exchangeSender(Variant headers) {
    return {{kSenderName, text("Ann Smith")}, {kAddressType, text("EX")}, {kHeaders, std::move(headers)}};
}

// From counts only at the start of a line: in the signature case it occurs within h= and in an
// indented b= line, and neither may be taken. Broken angle brackets leave the header's value as it
// is, so "<<<<" and ">x<" come out unchanged. In the failing walk the second fetch raises, and
// Fritz is not reached although his own entry could be fetched.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageHeader,
    ::testing::Values(
        HeaderCase{"SmtpInSmallLetters",
                   {{kSenderName, text(" Ann Smith ")},
                    {kAddressType, text("smtp")},
                    {kSmtpSender, text(" Ann@X.org ")}},
                   {},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "Ann@X.org",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{
            "FromHeaderWithNameAndAngles",
            exchangeSender(text("Received: by mx\r\nFrom: Ann Smith <Ann.Smith@X.ORG>\r\nTo: b@y\r\n")),
            {{50, text("/O=ORG/CN=ANN")}},
            {},
            {},
            0,
            "Ann Smith",
            "ann.smith@x.org",
            "",
            "",
            {},
            {}},
        HeaderCase{"NoHeadersAddressInAngles",
                   exchangeSender(Variant()),
                   {{50, text("Ann <Ann@X.org>")}},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "ann@x.org",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"NoHeadersPlainAddress",
                   exchangeSender(Variant()),
                   {{50, text(" ann@x.org ")}},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "ANN@X.ORG",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"HeadersWithoutFromUseTheMessageAddress",
                   exchangeSender(text("Received: from mx\r\nTo: b@y\r\n")),
                   {{50, text("ann@x.org")}},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "ANN@X.ORG",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"SignatureListIsNoSender",
                   exchangeSender(text("DKIM-Signature: h=From:To:Subject;\r\n\tb=From:<evil@x.org>\r\n")),
                   {{50, text("Ann <ann@x.org>")}},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "ann@x.org",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"HeadersThatAreNoText",
                   exchangeSender(Variant::fromI4(7)),
                   {{50, text("<ann@x.org>")}},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "ann@x.org",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"HostileHeaderWithoutClosingAngle",
                   exchangeSender(text("From: <<<<\r\n")),
                   {},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   "<<<<",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"HostileHeaderClosingFirst",
                   exchangeSender(text("From: >x<\nTo: <y>\n")),
                   {},
                   {},
                   {},
                   0,
                   "Ann Smith",
                   ">x<",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"MessageAddressFailsToo",
                   exchangeSender(Variant()),
                   {},
                   {},
                   {50},
                   0,
                   "Ann Smith",
                   "",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"SenderNameFromTheMessage",
                   {{kSenderName, text("  ")}},
                   {{52, text(" Bob ")}},
                   {},
                   {},
                   0,
                   "Bob",
                   "",
                   "",
                   "",
                   {},
                   {}},
        HeaderCase{"ReceivedByFromTheFirstDisplayToName",
                   {{kDisplayTo, text("Carl; Dora; Emil")}},
                   {{38, text("")}},
                   {},
                   {},
                   0,
                   "",
                   "",
                   "Carl",
                   "",
                   {},
                   {}},
        HeaderCase{"DisplayToBeginningWithSemicolonStaysWhole",
                   {{kDisplayTo, text(";Carl; Dora")}},
                   {},
                   {},
                   {},
                   0,
                   "",
                   "",
                   ";Carl; Dora",
                   "",
                   {},
                   {}},
        HeaderCase{"ReceivedByFromTheMessage",
                   {{kDisplayTo, text("Carl")}},
                   {{38, text(" Dora ")}},
                   {},
                   {},
                   0,
                   "",
                   "",
                   "Dora",
                   "",
                   {},
                   {}},
        HeaderCase{
            "LaterRecipientOfTheSameNameWins",
            {},
            {{38, text("Dora")}},
            {{"Dora", "d1@x.org", nullptr}, {"Emil", "e@x.org", nullptr}, {" Dora ", nullptr, " d2@x.org "}},
            {},
            0,
            "",
            "",
            "Dora",
            "d2@x.org",
            {"Dora", "Emil", "Dora"},
            {"d1@x.org", "e@x.org", "d2@x.org"}},
        HeaderCase{"RecipientWithNeitherNameNorAddressIsLeftOut",
                   {},
                   {},
                   {{"", nullptr, nullptr}, {"", "", "x@y.org"}, {"Only Name", nullptr, nullptr}},
                   {},
                   0,
                   "",
                   "",
                   "",
                   "x@y.org",  // no received-by name: the nameless recipient is the one named so
                   {"", "Only Name"},
                   {"x@y.org", ""}},
        HeaderCase{
            "RecipientWalkEndsAtAFailingFetch",
            {},
            {},
            {{"Dora", "d@x.org", nullptr}, {"Emil", "e@x.org", nullptr}, {"Fritz", "f@x.org", nullptr}},
            {},
            2,
            "",
            "",
            "",
            "",
            {"Dora"},
            {"d@x.org"}},
        HeaderCase{"EveryReadFails",
                   {},
                   {},
                   {{"Dora", "d@x.org", nullptr}},
                   {0, 3, 38, 41, 50, 52, 77},
                   0,
                   "",
                   "",
                   "",
                   "",
                   {},
                   {}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(MessageHeaderReading, SubjectAndTimeAreReadAndNothingOfTheMessageBeforeStays) {
    auto first = fake::make();
    first->getText(DISPID_MESSAGE_SUBJECT, q("  Quarterly report \t"));
    // Automation dates count days from 30 December 1899, with the time of day as a fraction, so
    // 45292.25 is 1 January 2024 at 06:00.
    first->get(DISPID_MESSAGE_RECEIVEDTIME, Variant::fromDate(45292.25));
    first->fields(
        3, {{kSenderName, text("Ann")}, {kAddressType, text("SMTP")}, {kSmtpSender, text("ann@x.org")}});
    first->get(DISPID_MESSAGE_RECEIVEDBYNAME, text("Dora"));
    first->get(DISPID_MESSAGE_RECIPIENTS, Variant::fromDispatch(fake::ref(fake::collection(
                                              {}, DISPID_RECIPIENTS_COUNT, DISPID_RECIPIENTS_ITEM))));

    COutlookMailProcessor context;
    context.ReadMessageHeader(fake::ref(first));
    EXPECT_EQ(context.subject, q("Quarterly report"));
    EXPECT_DOUBLE_EQ(context.receivedTime, 45292.25);
    EXPECT_EQ(context.senderAddress, q("ann@x.org"));

    // A message whose every read fails leaves nothing of the one before.
    context.recipientNames = QStringList{q("stale")};
    context.recipientAddresses = QStringList{q("stale@x.org")};
    context.ReadMessageHeader(fake::ref(fake::make()));
    EXPECT_TRUE(context.subject.isEmpty());
    EXPECT_EQ(context.receivedTime, 0.0);
    EXPECT_TRUE(context.senderName.isEmpty());
    EXPECT_TRUE(context.senderAddress.isEmpty());
    EXPECT_TRUE(context.receivedByName.isEmpty());
    EXPECT_TRUE(context.recipientNames.isEmpty());
    EXPECT_TRUE(context.recipientAddresses.isEmpty());

    // Through an empty reference nothing is read and nothing fails.
    EXPECT_EQ(context.ReadMessageHeader({}), 1);
    EXPECT_TRUE(context.subject.isEmpty());
}

}  // namespace
