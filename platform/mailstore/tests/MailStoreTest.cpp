/*
 * Exercises the public interface of the mail store: reading messages, folder and message ids,
 * adding folders, loading profiles, and coping with broken mail and damaged data files. Each test
 * has a StoreFixture write a small store or reads a stored profile, then compares what the library
 * returns with the known input. Where persistence matters, a second Store or Message is opened on
 * the same files, so the answer cannot come from the first object's memory. Failures are expected
 * as a MailError with a particular code.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/mailstore/MailStore.h"
#include "platform/mailstore/testing/StoreFixture.h"

using namespace platform::mailstore;
using namespace platform::mailstore::testing;

namespace {
const QString Personal = QStringLiteral("Personal Folders");
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Guid = QString::fromLatin1(PublicStrings);

// Builds one message with both To and Cc recipients, non-ASCII text in headers and file names, and
// three sorts of attachment. The attachments are listed in a different order from the one in which
// they are read back: logo.png stands second here but is expected at index 0.
FixtureMessage reportMessage() {
    FixtureMessage m;
    m.subject = QStringLiteral("Quarterly report – Zürich");
    m.from = QStringLiteral("\"Jörg Müller\" <joerg@example.de>");
    m.to = {QStringLiteral("Bob Baker <bob@example.com>"), QStringLiteral("carol@example.com")};
    m.cc = {QStringLiteral("Dan Dole <dan@example.com>")};
    m.attachments = {
        {.fileName = QStringLiteral("report.pdf"), .data = "%PDF-1.4 data"},
        {.kind = FixtureAttachment::Inline,
         .fileName = QStringLiteral("logo.png"),
         .data = "\x89PNG",
         .contentId = QStringLiteral("logo@example.com")},
        {.kind = FixtureAttachment::Embedded, .fileName = QStringLiteral("forwarded.eml")},
        {.fileName = QStringLiteral("Übersicht März.xlsx"), .data = "PK\x03\x04"},
    };
    return m;
}

TEST(MailStore, ReadsHeadersRecipientsAndAttachmentsInDepthFirstOrder) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {reportMessage()}}}}});
    auto message = fx.message(Inbox, 0);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->subject(), QStringLiteral("Quarterly report – Zürich"));
    EXPECT_EQ(message->senderName(), QStringLiteral("Jörg Müller"));
    EXPECT_EQ(message->senderAddress(), QStringLiteral("joerg@example.de"));
    // reportMessage() sets no received time, so this is the time that the fixture gives by
    // default.
    EXPECT_EQ(message->receivedTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    EXPECT_TRUE(message->rawHeaders().contains(QStringLiteral("From: ")));
    EXPECT_FALSE(message->rawHeaders().contains(QStringLiteral("%PDF")));

    const auto recipients = message->recipients();
    ASSERT_EQ(recipients.size(), 3u);
    EXPECT_EQ(recipients[0].name, QStringLiteral("Bob Baker"));
    EXPECT_EQ(recipients[1].name, QStringLiteral("carol@example.com"));  // no name: the address
    EXPECT_EQ(recipients[2].type, Recipient::Cc);
    // Holds the To recipients alone, joined with "; " and in header order; Dan Dole is a Cc and is
    // left out.
    EXPECT_EQ(message->property(tags::DisplayTo), QStringLiteral("Bob Baker; carol@example.com"));
    EXPECT_EQ(message->property(tags::SenderAddrType), QStringLiteral("SMTP"));

    ASSERT_EQ(message->attachmentCount(), 4);
    EXPECT_EQ(message->attachment(0)->fileName(), QStringLiteral("logo.png"));  // inside the related body
    EXPECT_EQ(message->attachment(0)->contentId(), QStringLiteral("logo@example.com"));
    EXPECT_EQ(message->attachment(1)->fileName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(message->attachment(1)->contents(), QByteArray("%PDF-1.4 data"));
    // The size is that of the decoded contents: "%PDF-1.4 data" has 13 bytes, however the part is
    // encoded in the file.
    EXPECT_EQ(message->attachment(1)->size(), 13);
    EXPECT_EQ(message->attachment(1)->type(), ByValue);
    EXPECT_EQ(message->attachment(2)->type(), EmbeddedMessage);
    EXPECT_TRUE(message->attachment(2)->contents().contains("Forwarded note"));
    EXPECT_EQ(message->attachment(3)->fileName(), QStringLiteral("Übersicht März.xlsx"));
    // The valid indexes are 0 to 3. One past the end gives an empty result instead of an
    // exception.
    EXPECT_FALSE(message->attachment(4));
}

TEST(MailStore, FolderIdsAreStableAndResolvable) {
    StoreFixture fx(
        {{.folders = {{.path = QStringLiteral("Inbox\\Projects")},
                      {.path = QStringLiteral("Tasks"), .folderClass = QStringLiteral("IPF.Task")}}}});
    auto store = fx.store(Personal);
    const QString id = fx.folderEntryId(QStringLiteral("Personal Folders\\Inbox\\Projects"));
    ASSERT_EQ(id.size(), 32);
    EXPECT_EQ(id, id.toUpper());

    // Another opening of the same store sees the same ids.
    auto again = Store::open({.displayName = Personal, .rootPath = store->rootPath()});
    // The second store is given just a name and the root path, so equal ids must come from what
    // that folder on disk determines.
    EXPECT_EQ(again->entryId(), store->entryId());
    // Spaces after the id are tolerated, so callers may pass ids padded to a fixed width.
    auto found = again->folderByEntryId(id + QStringLiteral("  "));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path(), QStringLiteral("\\\\Personal Folders\\Inbox\\Projects"));
    EXPECT_EQ(again->rootFolder()->path(), QStringLiteral("\\\\Personal Folders"));
    // A well-formed id that belongs to no folder gives an empty result, not an error.
    EXPECT_FALSE(again->folderByEntryId(QStringLiteral("00112233445566778899AABBCCDDEEFF")));
    // The class of the messages follows from that of the folder: IPF.Task gives IPM.Task, and a
    // folder with no class stated gives IPM.Note.
    EXPECT_EQ(fx.folder(QStringLiteral("Personal Folders\\Tasks"))->messageClass(),
              QStringLiteral("IPM.Task"));
    // Inbox is named in the fixture just as the parent of Projects, yet it exists as a folder of
    // its own.
    EXPECT_EQ(fx.folder(Inbox)->messageClass(), QStringLiteral("IPM.Note"));
}

TEST(MailStore, AddChildRefusesNamesThatClash) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox")}}}});
    auto root = fx.store(Personal)->rootFolder();
    struct Case {
        QString name;
        MailError::Code code;
    };
    // "inbox" clashes with "Inbox", so names are compared without regard to case. The empty name
    // and the one with a backslash are Invalid instead, as the backslash separates the parts of a
    // folder path.
    for (const Case& c : {Case{QStringLiteral("Inbox"), MailError::Code::Collision},
                          Case{QStringLiteral("inbox"), MailError::Code::Collision},
                          Case{QString(), MailError::Code::Invalid},
                          Case{QStringLiteral("a\\b"), MailError::Code::Invalid}}) {
        try {
            root->addChild(c.name, QStringLiteral("IPF.Note"));
            // Runs if addChild() returned normally. It records the failure without throwing, so
            // the remaining names are still tried.
            ADD_FAILURE() << c.name.toStdString() << " was accepted";
        } catch (const MailError& e) {
            EXPECT_EQ(e.code(), c.code) << c.name.toStdString();
        }
    }
    // Names that a directory cannot hold as they are still round-trip.
    for (const QString& name : {QStringLiteral("cur"), QStringLiteral(".hidden"), QStringLiteral("50% / off"),
                                QStringLiteral("..")}) {
        auto child = root->addChild(name, QStringLiteral("IPF.Note"));
        EXPECT_EQ(child->name(), name);
        // Each folder must lie directly below the root: ".." may not climb out of it, and the
        // slash in "50% / off" may not create two levels.
        EXPECT_TRUE(QFileInfo(child->directory()).absolutePath() == root->directory()) << name.toStdString();
    }
    QStringList names;
    for (const auto& child : root->children()) names.append(child->name());
    EXPECT_TRUE(names.contains(QStringLiteral("50% / off")));
    EXPECT_TRUE(names.contains(QStringLiteral("cur")));
    // Inbox and the four names just added; a higher number would mean that a refused name still
    // left a folder behind.
    EXPECT_EQ(names.size(), 5);
}

TEST(MailStore, MessageOrderFollowsReceivedTimeAndEntryIdsRoundTrip) {
    FixtureMessage late, early;
    // The later message is handed over first, so a list in order of creation would fail the test.
    late.subject = QStringLiteral("late");
    late.received = QDateTime(QDate(2024, 5, 2), QTime(10, 0));
    early.subject = QStringLiteral("early");
    // Counted in seconds since 1970, January 1999 is about 915 million, nine digits, and May 2024
    // about 1.7 billion, ten digits. Compared as text, "1..." comes before "9..." and the late
    // message would wrongly be first.
    early.received = QDateTime(QDate(1999, 1, 2), QTime(10, 0));  // a shorter leading number
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {late, early}}}}});
    auto folder = fx.folder(Inbox);
    const QStringList names = folder->messageNames();
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(folder->openMessage(names[0])->subject(), QStringLiteral("early"));
    const QString id = folder->messageEntryId(names[1]);
    // A message id starts with the id of its folder, which lets the folder recognise its own
    // messages.
    EXPECT_TRUE(id.startsWith(folder->entryId()));
    EXPECT_EQ(folder->uniqueNameFromEntryId(id), names[1]);
    // "XYZ" lacks the folder's id at the front. The next string has it, but ends in something that
    // is no message of this folder. Both give an empty name and no exception.
    EXPECT_EQ(folder->uniqueNameFromEntryId(QStringLiteral("XYZ")), QString());
    EXPECT_EQ(folder->uniqueNameFromEntryId(folder->entryId() + QStringLiteral("ABC")), QString());
}

TEST(MailStore, OpeningAVanishedMessageIsNotFound) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {FixtureMessage{}}}}}});
    auto folder = fx.folder(Inbox);
    // Taken while the file still exists, so the name is out of date by the time it is used, as
    // when another program deletes a message after it was listed.
    const QString unique = folder->messageNames().value(0);
    ASSERT_TRUE(QFile::remove(fx.messageFile(Inbox, 0)));
    try {
        folder->openMessage(unique);
        FAIL() << "opened a removed message";
    } catch (const MailError& e) {
        EXPECT_EQ(e.code(), MailError::Code::NotFound);
    }
}

TEST(Profile, LoadsStoresAndAddressBook) {
    StoreFixture fx(
        {{.displayName = QStringLiteral("Personal Folders"), .ownerName = QStringLiteral("Bob Baker")},
         {.displayName = QStringLiteral("Archive"), .isDefault = false}},
        {{QStringLiteral("Ann Archer"), QStringLiteral("ann@example.com")},
         {QString(), QStringLiteral("x@example.com")}});
    // The fixture's profile is what the default path leads to, so the test loads it without being
    // told where the fixture put it.
    auto profile = Profile::load(Profile::defaultPath());
    ASSERT_TRUE(profile);
    ASSERT_EQ(profile->stores.size(), 2);
    EXPECT_EQ(profile->stores[0].displayName, QStringLiteral("Personal Folders"));
    EXPECT_TRUE(profile->stores[0].isDefault);
    EXPECT_FALSE(profile->stores[1].isDefault);
    EXPECT_EQ(profile->stores[0].ownerName, QStringLiteral("Bob Baker"));
    const auto book = loadAddressBook(Profile::resolve(Profile::defaultPath(), profile->addressBookPath));
    ASSERT_EQ(book.size(), 2);
    EXPECT_EQ(book[0].name, QStringLiteral("Ann Archer"));
    // An entry without a name shows its address instead, the same rule as for message recipients.
    EXPECT_EQ(book[1].name, QStringLiteral("x@example.com"));
    QString error;
    // A missing file gives an empty result and a text in error. The other calls leave that pointer
    // out, so it is optional.
    EXPECT_FALSE(Profile::load(fx.root() + QStringLiteral("/missing.ini"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Profile, AStoreCountBeyondTheEntriesReadsTheEntriesTheFileHolds) {
    // The file states two thousand million stores and holds two: loading once never ended.
    const auto profile =
        Profile::load(QStringLiteral(TAVRIN_MAILSTORE_TEST_DATA "/profile-huge-store-count.ini"));
    ASSERT_TRUE(profile);
    // The number of stores follows the entries that are present, not the count that the file
    // claims.
    ASSERT_EQ(profile->stores.size(), 2);
    EXPECT_EQ(profile->stores[0].displayName, QStringLiteral("Personal Folders"));
    EXPECT_TRUE(profile->stores[0].isDefault);
    EXPECT_EQ(profile->stores[1].displayName, QStringLiteral("Archive"));
    // The path is still relative, just as it stands in the profile; load() does not turn it into
    // an absolute one.
    EXPECT_EQ(profile->stores[1].rootPath, QStringLiteral("stores/archive"));
}
}  // namespace

namespace {
// One row of the table below. The name becomes part of the test's name, so it must be unique and
// use letters, digits or underscores alone.
struct Malformed {
    const char* name;
    QByteArray bytes;
};

// Builds multiparts nested inside one another and closes none of them. The blank line ends a
// header and "--b0" opens a part, whose own header is what the next round adds. With depth 2 the
// message is a multipart b0 holding a multipart b1 holding the PDF; with depth 0 the PDF is the
// message itself.
QByteArray deepNesting(int depth) {
    QByteArray out = "From: a@b\nSubject: deep\nMIME-Version: 1.0\n";
    for (int i = 0; i < depth; ++i)
        out += "Content-Type: multipart/mixed; boundary=\"b" + QByteArray::number(i) + "\"\n\n--b" +
               QByteArray::number(i) + "\n";
    out += "Content-Type: application/pdf\nContent-Disposition: attachment; filename=\"x.pdf\"\n\nPDF\n";
    return out;
}

class MalformedMail : public ::testing::TestWithParam<Malformed> {};

// Allows two outcomes for broken input: opening fails with Invalid, or the message opens and then
// has to survive reading, removal of its attachments, saving and reopening. A MailError after the
// opening fails the test, because these later steps stand outside the try block.
TEST_P(MalformedMail, OpensReadsAndSavesWithoutHarm) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"),
                                   .messages = {FixtureMessage{.raw = GetParam().bytes}}}}}});
    auto folder = fx.folder(Inbox);
    std::shared_ptr<Message> message;
    try {
        // value(0) gives an empty name if the folder lists no message, where indexing would stop
        // the program.
        message = folder->openMessage(folder->messageNames().value(0));
    } catch (const MailError& e) {
        EXPECT_EQ(e.code(), MailError::Code::Invalid);  // a clear error, never a crash
        return;
    }
    // The results of these calls are dropped on purpose. What a broken header should yield is left
    // open; the calls just have to return.
    message->subject();
    message->senderName();
    message->receivedTime();
    message->recipients();
    message->rawHeaders();
    for (int i = 0; i < message->attachmentCount(); ++i) {
        auto a = message->attachment(i);
        a->contents();
        a->fileName();
        a->property(tags::AttachContentId);
    }
    while (message->attachmentCount() > 0) message->removeAttachment(0);
    // Gives the save a change to write even when the message had no attachments to remove.
    message->setUnread(false);
    message->save();
    // Lists the folder again instead of reusing the earlier name, and opens a new object, so the
    // checks read what the save put on disk.
    auto again = folder->openMessage(folder->messageNames().value(0));
    EXPECT_EQ(again->attachmentCount(), 0);
    EXPECT_FALSE(again->unread());
}

// Binary needs its explicit length because the text starts with a zero byte, where a plain C
// string would end: 17 is the 16 bytes written out plus the closing zero. HugeHeaderLine has a
// subject of 1 << 20, that is 1048576, characters on a single line. DeepNesting opens 300 levels,
// which puts a parser that calls itself for each level under strain.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedMail,
    ::testing::Values(
        Malformed{"Empty", QByteArray()},
        Malformed{"Binary", QByteArray("\x00\xff\xfe\x01garbage\x00\r\r\n\x80", 17)},
        Malformed{"HeadersOnly", "From: a@b\nSubject: no body"},
        Malformed{"MultipartWithoutBoundary",
                  "From: a@b\nContent-Type: multipart/mixed\n\n--x\nContent-Type: text/plain\n\nhi\n"},
        Malformed{"Unterminated",
                  "From: a@b\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: image/png; "
                  "name=a.png\n"
                  "Content-Transfer-Encoding: base64\n\niVBORw0KGgo"},
        Malformed{"BadBase64",
                  "From: a@b\nContent-Type: multipart/mixed; boundary=q\n\n--q\nContent-Type: "
                  "text/plain\n\nx\n--q\n"
                  "Content-Type: application/pdf; name=a.pdf\nContent-Transfer-Encoding: "
                  "base64\n\n!!!***%%%\n--q--\n"},
        Malformed{"HugeHeaderLine", "From: a@b\nSubject: " + QByteArray(1 << 20, 'x') + "\n\nbody\n"},
        Malformed{"UnknownCharsetsAndHostileNames",
                  "From: =?x-bogus?B?////?= <a@b>\nTo: ;;;, <>, @@\nSubject: "
                  "=?utf-8?Q?=FF=FE?=\nContent-Type: multipart/mixed; boundary=q\n\n"
                  "--q\nContent-Type: application/octet-stream\nContent-Disposition: attachment; "
                  "filename*=utf-8''..%2F..%2Fetc%2Fpasswd\n\nx\n--q--\n"},
        Malformed{"DeepNesting", deepNesting(300)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MailStore, DamagedDataFilesAreSetAsideAndTheStoreStaysUsable) {
    FixtureMessage m;
    // Stored before the damage is done, so the test can show that the value outlives the files
    // that get overwritten.
    m.namedProperties = {{QStringLiteral("WOLPProcStatus"), QStringLiteral("Processed Flag Sucsess")}};
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {m}}}}});
    auto store = fx.store(QStringLiteral("Personal Folders"));
    const QString root = store->rootPath();
    const QString inboxDir = fx.folder(Inbox)->directory();
    for (const QString& file :
         {root + QStringLiteral("/.tavrin/store.json"), inboxDir + QStringLiteral("/.tavrin/folder.json")}) {
        // Truncate empties the file first, so that "{ damaged", an object that is never closed, is
        // its whole content and cannot be parsed as JSON.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("{ damaged");
    }
    auto reopened = Store::open({.displayName = QStringLiteral("Personal Folders"), .rootPath = root});
    // The length is checked but not compared with the old id: a store that lost its data file must
    // still have a usable id, though not necessarily the same one.
    EXPECT_EQ(reopened->entryId().size(), 32);
    auto inbox = reopened->folderByNames({QStringLiteral("Inbox")});
    ASSERT_TRUE(inbox);
    EXPECT_EQ(inbox->entryId().size(), 32);
    auto message = inbox->openMessage(inbox->messageNames().value(0));
    // Named values are kept by name, so they survive the loss of the id registry.
    EXPECT_EQ(message->namedProperty(Guid, QStringLiteral("WOLPProcStatus")),
              QStringLiteral("Processed Flag Sucsess"));
    // In MAPI the ids of named properties start at 0x8000, and those below belong to fixed tags. A
    // smaller number would clash with one of these.
    EXPECT_GE(reopened->namedPropertyId(Guid, QStringLiteral("WOLPProcStatus")), 0x8000);
    // Exactly one copy is expected: the damaged file was kept under a new name, and the reads that
    // followed did not set it aside a second time.
    EXPECT_EQ(QDir(root + QStringLiteral("/.tavrin"))
                  .entryList({QStringLiteral("store.json.damaged-*")}, QDir::Files)
                  .size(),
              1);
    EXPECT_EQ(QDir(inboxDir + QStringLiteral("/.tavrin"))
                  .entryList({QStringLiteral("folder.json.damaged-*")}, QDir::Files)
                  .size(),
              1);
}
}  // namespace
