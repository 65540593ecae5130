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
// The first path component is the store's name and not a folder of the fixture: the folder added
// as "Inbox" is looked up as "Personal Folders\Inbox".
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");

// An unreadable file gives an empty array and no error here, so a missing data file shows up only
// through the expectations of the test that uses it.
QByteArray dataFile(const char* name) {
    QFile file(QStringLiteral(TAVRIN_MAILSTORE_TEST_DATA "/") + QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store whose Inbox holds the one message file.
struct OneMessage {
    explicit OneMessage(const char* file)
        : fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {{.raw = dataFile(file)}}}}}}) {}
    // Asks the fixture again on each call. Tests call it after save() to look at what was stored
    // and not at the object they changed.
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
    // The path goes in as an argument of its own, so blanks or quotes in it need no escaping.
    // walk() gives a container before its parts, so the first type is the outermost one and the
    // last belongs to the last part.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import email, sys\n"
                                 "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                 "print(' '.join(p.get_content_type() for p in m.walk()))\n"),
                  path});
    python.waitForFinished(30000);
    // If Python did not start or did not finish in time, this gives a list with one empty string,
    // not an empty list. So last() stays valid and comparisons with real types fail.
    return QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
}

TEST(MimeFaults, NamelessPartsAreNamedAsAMailClientShowsThem) {
    OneMessage one("nameless-parts.eml");
    auto m = one.message();
    EXPECT_EQ(fileNames(*m),
              (QStringList{QStringLiteral("Part 1.2.png"), QStringLiteral("Minutes 34 draft.eml"),
                           QStringLiteral("Part 1.4")}));
    // The made-up name must also be found through the property, not only through fileName().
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
    // Seven bytes make two full groups of four digits and a last group with only two digits for
    // the "G". A decoder that drops incomplete groups would stop at "ABCDEF".
    EXPECT_EQ(m->attachment(0)->contents(), QByteArray("ABCDEFG"));
    EXPECT_EQ(m->attachment(0)->size(), 7);
    // "QUJDREVGR": the last character holds six bits of a byte no reader can rebuild.
    EXPECT_THROW(m->removeAttachment(1), MailError);
    // The refused removal must leave the message as it was, so that the other attachment can still
    // be removed and the result saved.
    EXPECT_EQ(m->attachmentCount(), 2);
    m->removeAttachment(0);
    m->save();
    EXPECT_EQ(fileNames(*one.message()), QStringList{QStringLiteral("cut.bin")});
}

TEST(MimeFaults, Base64OfAnySizeDecodesWholeWhateverStandsBetweenItsDigits) {
    // Sizes around the pieces the part's text is read in, lines broken in the middle of groups.
    for (const int size : {0, 1, 2, 3, 4, 49151, 49152, 49153, 200003}) {
        QByteArray data(size, Qt::Uninitialized);
        // 7919 is odd, so the low byte runs through all 256 values before it repeats. The largest
        // product, 200002 * 7919, still fits an int.
        for (int i = 0; i < size; ++i) data[i] = char((i * 7919 + size) & 0xFF);
        QByteArray encoded = data.toBase64();
        QByteArray text;
        // 73 is 18 groups and one digit, so line ends fall inside groups. Offsets 0, 219, 438 and
        // so on are multiples of 3, and their lines end in a blank, a tab and "!", none of which
        // is a base64 digit.
        for (qsizetype at = 0; at < encoded.size(); at += 73)
            text += encoded.mid(at, 73) + (at % 3 ? "\r\n" : " \t!\r\n");
        const QByteArray mail =
            "From: a@example.com\r\nSubject: b64\r\nMIME-Version: 1.0\r\n"
            "Content-Type: multipart/mixed; boundary=\"x\"\r\n\r\n--x\r\n"
            "Content-Type: application/octet-stream\r\n"
            "Content-Disposition: attachment; filename=\"d.bin\"\r\n"
            "Content-Transfer-Encoding: base64\r\n\r\n" +
            text + "--x--\r\n";
        StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {{.raw = mail}}}}}});
        auto m = fx.message(Inbox, 0);
        ASSERT_EQ(m->attachmentCount(), 1) << size;
        EXPECT_EQ(m->attachment(0)->contents(), data) << size;
    }
}

TEST(MimeFaults, RemovingFromSignedMailTakesTheSignatureWithIt) {
    OneMessage one("signed-attachment.eml");
    auto m = one.message();
    EXPECT_EQ(fileNames(*m), QStringList{QStringLiteral("contract.pdf")}) << "a signature is no attachment";
    m->removeAttachment(0);
    m->save();
    // With its content changed the mail can no longer be multipart/signed: the outer type must be
    // a plain container, with only the text left in it.
    EXPECT_EQ(pythonTypes(one.message()->filePath()),
              (QStringList{QStringLiteral("multipart/mixed"), QStringLiteral("text/plain")}));
}

TEST(MimeFaults, LinksAndFilePartsAreNeverMessageTypesAndNamesMakeNoHeaderLines) {
    OneMessage one("base64-unpadded.eml");
    auto m = one.message();
    // The name ends in .eml, so a type guessed from the name would be message/rfc822.
    m->addAttachmentByReference(QStringLiteral("/saved/forwarded.eml"), {});
    auto link = m->attachment(2);
    // The line break would start a new header line if written as it is, and U+202E would make
    // "gpj.exe" show as "exe.jpg". Both must be gone from the name.
    link->setProperty(tags::AttachLongFileName, QStringLiteral("x\r\nX-Injected: 1\u202Egpj.exe"));
    EXPECT_EQ(link->fileName(), QStringLiteral("xX-Injected: 1gpj.exe"));
    m->save();
    const QStringList types = pythonTypes(one.message()->filePath());
    EXPECT_EQ(types.last(), QStringLiteral("application/octet-stream"));
    EXPECT_FALSE(types.contains(QStringLiteral("message/rfc822")));
    QFile file(one.message()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The words may stay inside the file name; only at the start of a line would they be a header.
    EXPECT_FALSE(file.readAll().contains("\nX-Injected"));
}

TEST(MimeFaults, TheMimeTagLabelsAFilePartButNeverMakesItAMessageType) {
    OneMessage one("base64-unpadded.eml");
    auto m = one.message();
    auto a = m->attachment(0);
    a->setProperty(tags::AttachMimeTag, QStringLiteral("text/plain; charset=\"utf-16le\""));
    // The refused value must not replace the one set before, which is read back as text/plain
    // below.
    EXPECT_THROW(a->setProperty(tags::AttachMimeTag, QStringLiteral("message/rfc822")), MailError);
    m->save();
    auto back = one.message()->attachment(0);
    EXPECT_EQ(back->contentType(), QStringLiteral("text/plain"));
    EXPECT_EQ(back->fileName(), QStringLiteral("unpadded.bin")) << "the name stays";
    // The charset only labels the part: its bytes must not be converted to or from UTF-16.
    EXPECT_EQ(back->contents(), QByteArray("ABCDEFG"));
    QFile file(one.message()->filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("charset=utf-16le"));
}

}  // namespace
