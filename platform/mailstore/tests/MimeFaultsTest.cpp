// Message files of tests/data, each named for what it once broke in the store: names, body
// texts, base64 and signed containers as another mail reader sees them.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");

QByteArray dataFile(const char* name) {
    QFile file(QStringLiteral(TAVRIN_MAILSTORE_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store whose Inbox holds the one message file.
struct OneMessage {
    explicit OneMessage(const char* file)
        : fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {{.raw = dataFile(file)}}}}}}) {}
    std::shared_ptr<Message> message() const { return fx.message(Inbox, 0); }
    StoreFixture fx;
};

QStringList fileNames(const Message& m) {
    QStringList names;
    for (int i = 0; i < m.attachmentCount(); ++i) names.append(m.attachment(i)->fileName());
    return names;
}

// The content types of the message's parts as Python's email package reads the file.
QStringList pythonTypes(const QString& path) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, sys\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                 "print(' '.join(p.get_content_type() for p in m.walk()))\n"),
                  path});
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

TEST(MimeFaults, NamelessPartsAreNamedAsAMailClientShowsThem) {
    OneMessage one("nameless-parts.eml");
    auto m = one.message();
    EXPECT_EQ(fileNames(*m),
              (QStringList{QStringLiteral("Part 1.2.png"), QStringLiteral("Minutes 34 draft.eml"),
                           QStringLiteral("Part 1.4")}));
    EXPECT_EQ(m->attachment(0)->property(tags::AttachLongFileName), QStringLiteral("Part 1.2.png"));
    EXPECT_EQ(m->attachment(1)->displayName(), QStringLiteral("Minutes 34 draft.eml"));
}

TEST(MimeFaults, BodyTextsWithAContentIdStayBodyUnlessTheRelatedRootRefersToThem) {
    OneMessage one("body-text-with-content-id.eml");
    auto m = one.message();
    ASSERT_EQ(m->attachmentCount(), 1);
    EXPECT_EQ(m->attachment(0)->contentId(), QStringLiteral("notes@example.com"));
}

TEST(MimeFaults, UnpaddedBase64KeepsItsLastBytesAndACutGroupIsNeverRemoved) {
    OneMessage one("base64-unpadded.eml");
    auto m = one.message();
    ASSERT_EQ(m->attachmentCount(), 2);
    EXPECT_EQ(m->attachment(0)->contents(), QByteArray("ABCDEFG"));
    EXPECT_EQ(m->attachment(0)->size(), 7);
    // "QUJDREVGR": the last character holds six bits of a byte no reader can rebuild.
    EXPECT_THROW(m->removeAttachment(1), MailError);
    EXPECT_EQ(m->attachmentCount(), 2);
    m->removeAttachment(0);
    m->save();
    EXPECT_EQ(fileNames(*one.message()), QStringList{QStringLiteral("cut.bin")});
}

TEST(MimeFaults, RemovingFromSignedMailTakesTheSignatureWithIt) {
    OneMessage one("signed-attachment.eml");
    auto m = one.message();
    EXPECT_EQ(fileNames(*m), QStringList{QStringLiteral("contract.pdf")}) << "a signature is no attachment";
    m->removeAttachment(0);
    m->save();
    EXPECT_EQ(pythonTypes(one.message()->filePath()),
              (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("text/plain")}));
}

TEST(MimeFaults, LinksAndFilePartsAreNeverMessageTypesAndNamesMakeNoHeaderLines) {
    OneMessage one("base64-unpadded.eml");
    auto m = one.message();
    m->addAttachmentByReference(QStringLiteral("/saved/forwarded.eml"), {});
    auto link = m->attachment(2);
    link->setProperty(tags::AttachLongFileName, QStringLiteral("x\r\nX-Injected: 1\u202Egpj.exe"));
    EXPECT_EQ(link->fileName(), QStringLiteral("xX-Injected: 1gpj.exe"));
    m->save();
    const QStringList types = pythonTypes(one.message()->filePath());
    EXPECT_EQ(types.last(), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(types.contains(QStringLiteral("message/rfc822")));
    QFile file(one.message()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("\nX-Injected"));
}

TEST(MimeFaults, TheMimeTagLabelsAFilePartButNeverMakesItAMessageType) {
    OneMessage one("base64-unpadded.eml");
    auto m = one.message();
    auto a = m->attachment(0);
    a->setProperty(tags::AttachMimeTag, QStringLiteral("text/plain; charset=\"utf-16le\""));
    EXPECT_THROW(a->setProperty(tags::AttachMimeTag, QStringLiteral("message/rfc822")), MailError);
    m->save();
    auto back = one.message()->attachment(0);
    EXPECT_EQ(back->contentType(), QStringLiteral("text/plain"));
    EXPECT_EQ(back->fileName(), QStringLiteral("unpadded.bin")) << "the name stays";
    EXPECT_EQ(back->contents(), QByteArray("ABCDEFG"));
    QFile file(one.message()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("charset=utf-16le"));
}

}  // namespace
