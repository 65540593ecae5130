/*
 * Checks, without a store or files, how a single MIME part is judged: whether it counts as an
 * attachment and by which method it is attached. Each table row pairs a hand-built part with the
 * expected answers, and one parameterized test runs them all. The stripping of content ids is
 * tested apart from the table.
 */
#include <gtest/gtest.h>

#include "platform/mailstore/MimeNode.h"

using namespace platform::mailstore;

namespace {
// recordedAsLink is passed to attachMethod() only; isAttachment() decides from the node alone.
// method is compared only when attachment is true, so the 0 in the other rows is a filler.
struct NodeCase {
    const char* name;
    MimeNode node;
    bool recordedAsLink;
    bool attachment;
    int method;
};

class AttachmentPolicy : public ::testing::TestWithParam<NodeCase> {};

TEST_P(AttachmentPolicy, DecidesAttachmentAndMethod) {
    const NodeCase& c = GetParam();
    EXPECT_EQ(isAttachment(c.node), c.attachment);
    if (c.attachment) {
        EXPECT_EQ(attachMethod(c.node, c.recordedAsLink), c.method);
    }
}

// multipart and embeddedMessage are derived from the type here, so a row cannot contradict itself.
// The type must be given in lower case, since both comparisons respect case.
MimeNode node(const char* type, const char* disposition = "", const char* file = "", const char* cid = "") {
    MimeNode n;
    n.contentType = QString::fromLatin1(type);
    n.disposition = QString::fromLatin1(disposition);
    n.fileName = QString::fromUtf8(file);
    n.contentId = QString::fromLatin1(cid);
    n.multipart = n.contentType.startsWith(QLatin1String("multipart/"));
    n.embeddedMessage = n.contentType == QLatin1String("message/rfc822");
    return n;
}

// The last two rows hold the same part and differ only in the recorded flag, so the flag alone
// must turn ByValue into ByReferenceOnly.
INSTANTIATE_TEST_SUITE_P(
    Table, AttachmentPolicy,
    ::testing::Values(
        NodeCase{"PlainBody", node("text/plain"), false, false, 0},
        NodeCase{"HtmlBody", node("text/html", "inline"), false, false, 0},
        NodeCase{"Multipart", node("multipart/mixed", "", "x.txt"), false, false, 0},
        NodeCase{"NamedFile", node("application/pdf", "attachment", "report.pdf"), false, true, ByValue},
        NodeCase{"DispositionWithoutName", node("application/octet-stream", "attachment"), false, true,
                 ByValue},
        NodeCase{"NamedInlineText", node("text/plain", "inline", "notes.txt"), false, true, ByValue},
        NodeCase{"ContentIdOnly", node("image/png", "", "", "logo@x"), false, true, ByValue},
        NodeCase{"EmbeddedMessage", node("message/rfc822"), false, true, EmbeddedMessage},
        NodeCase{"RecordedLink", node("application/pdf", "attachment", "r.pdf"), true, true, ByReferenceOnly},
        NodeCase{"UnrecordedDetachedPartIsByValue", node("application/pdf", "attachment", "r.pdf"), false,
                 true, ByValue}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ContentId, AngleBracketsAndBlanksAreStripped) {
    EXPECT_EQ(bareContentId(QStringLiteral(" <part1.x@y> ")), QStringLiteral("part1.x@y"));
    EXPECT_EQ(bareContentId(QStringLiteral("plain@id")), QStringLiteral("plain@id"));
    EXPECT_EQ(bareContentId(QString()), QString());
}
}  // namespace
