/*
 * Checks the helpers that turn mail header and address text into a sender address or a first
 * recipient name. Raw transport headers go through a parameterized suite where each row is its own
 * test, while bracket extraction, the message's own address and the display-to list run as loops
 * over small tables. The rows pin edge cases such as folded lines, unclosed brackets, text after
 * the blank line and empty input.
 */
#include <gtest/gtest.h>

#include "common/engine/MessageHeaderText.h"

namespace {

struct HeaderCase {
    const char* name;
    const char* headers;
    const char* address;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row is shown by its name
// instead of raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class TransportHeaderSender : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(TransportHeaderSender, TakesTheAddressOfTheFromHeaderOnly) {
    const HeaderCase& c = GetParam();
    EXPECT_EQ(SenderAddressFromTransportHeaders(QString::fromUtf8(c.headers)), QString::fromUtf8(c.address));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, TransportHeaderSender,
    ::testing::Values(
        HeaderCase{"NameAndAddress", "Received: by x\r\nFrom: John Doe <John.Doe@Example.COM>\r\nTo: a@b\r\n",
                   "john.doe@example.com"},
        HeaderCase{"FromOnTheFirstLine", "From: <first@x.org>\r\nTo: a@b\r\n", "first@x.org"},
        HeaderCase{"FromOnTheLastLineWithoutLineEnd", "To: a@b\r\nFROM: Last <last@x.org>", "last@x.org"},
        HeaderCase{"BareLineFeeds", "To: a@b\nfrom: Bare <bare@x.org>\n", "bare@x.org"},
        HeaderCase{"FoldedFrom", "From: \"A long\r\n name\"\r\n\t<folded@x.org>\r\nTo: a@b\r\n",
                   "folded@x.org"},
        HeaderCase{"PlainAddress", "From: Plain@X.org \r\nTo: a@b\r\n", "plain@x.org"},
        HeaderCase{"SignatureHeaderListIsNoSender",
                   "DKIM-Signature: v=1; h=From:To:Subject;\r\n\tb=From:<forged@evil.example>\r\n"
                   "From: Real <real@x.org>\r\n",
                   "real@x.org"},
        HeaderCase{"OtherFromHeadersAreNoSender",
                   "Resent-From: <resent@x.org>\r\nX-Original-From: <orig@x.org>\r\n", ""},
        HeaderCase{"OnlyASignatureList", "DKIM-Signature: h=From:To; b=x\r\n", ""},
        HeaderCase{"NoFromHeader", "Received: from mail.x.org\r\nTo: a@b\r\n", ""},
        HeaderCase{"FromInTheBodyIsNoHeader", "To: a@b\r\n\r\nFrom: <body@x.org>\r\n", ""},
        HeaderCase{"ClosingBeforeOpening", "From: x> y <z\r\n", "x> y <z"},
        HeaderCase{"OpeningWithoutClosing", "From: Name <unclosed@x.org\r\n", "name <unclosed@x.org"},
        HeaderCase{"EmptyBrackets", "From: <>\r\n", ""}, HeaderCase{"EmptyValue", "From:\r\nTo: a@b\r\n", ""},
        HeaderCase{"OnlyTheHeaderName", "From:", ""}, HeaderCase{"NothingAtAll", "", ""},
        HeaderCase{"OnlyLineEnds", "\r\n\r\n\n", ""}, HeaderCase{"LoneCarriageReturn", "\r", ""},
        HeaderCase{"FoldingAtTheVeryEnd", "From: <a@x.org>\r\n ", "a@x.org"},
        HeaderCase{"FirstOfTwoFromHeaders", "From: <one@x.org>\r\nFrom: <two@x.org>\r\n", "one@x.org"}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST(MessageHeaderText, AnglesAreTakenOnlyWhenTheClosingOneFollows) {
    struct Case {
        const char* text;
        bool found;
        const char* inner;
    };
    // The closing bracket is searched after the first opening one: "<a<b>c>" gives "a<b", and in
    // "x>y<z>" the early closing bracket is passed over.
    const Case cases[] = {
        {"a <b> c", true, "b"},   {"<b>", true, "b"},    {"<>", true, ""}, {"a > b < c", false, ""},
        {"> <", false, ""},       {"<", false, ""},      {">", false, ""}, {"", false, ""},
        {"<a<b>c>", true, "a<b"}, {"x>y<z>", true, "z"},
    };
    for (const Case& c : cases) {
        // Starts from a marker text, because a failed search must leave the output argument alone.
        QString inner = QStringLiteral("untouched");
        EXPECT_EQ(TextBetweenAngles(QString::fromLatin1(c.text), inner), c.found) << c.text;
        EXPECT_EQ(inner, c.found ? QString::fromLatin1(c.inner) : QStringLiteral("untouched")) << c.text;
    }
}

TEST(MessageHeaderText, TheMessageOwnAddressIsUpperCasedUnlessItHoldsBrackets) {
    const std::pair<const char*, const char*> cases[] = {
        {"plain@x.org", "PLAIN@X.ORG"},
        {"Name <Name@X.org>", "name@x.org"},
        {"<only@x.org>", "only@x.org"},
        {"/O=ORG/OU=SITE/CN=RECIPIENTS/CN=JD", "/O=ORG/OU=SITE/CN=RECIPIENTS/CN=JD"},
        {"odd > order <", "ODD > ORDER <"},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(SenderAddressFromMessageAddress(QString::fromLatin1(given)), QString::fromLatin1(expected))
            << given;
    }
}

// A semicolon at the very start does not cut, so ";Ann; Bob" comes back whole.
TEST(MessageHeaderText, TheFirstDisplayToNameIsCutAtTheFirstSemicolon) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ann Smith; Bob; Carl", "Ann Smith"},
        {" Ann ;Bob", "Ann"},
        {";Ann; Bob", ";Ann; Bob"},
        {"Ann", "Ann"},
        {"  ", ""},
        {"", ""},
    };
    for (const auto& [given, expected] : cases) {
        EXPECT_EQ(FirstDisplayToName(QString::fromLatin1(given)), QString::fromLatin1(expected)) << given;
    }
}

}  // namespace
