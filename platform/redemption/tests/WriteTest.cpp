/*
 * Exercises changes to messages, attachments and stores, and checks what they leave on disk. A
 * test builds a StoreFixture, edits objects reached through logon and firstMessage, and calls
 * member 6 to save. The result is then read back through a fresh logon, so that nothing remembered
 * by the first session can pass for stored data, or through Python's email package, which judges
 * the message file independently. Edits wait in the object until a save, move or copy. Attachment
 * positions start at 1 and shift after a removal, while the fixture's messageFile counts from 0.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/redemption/tests/RdoTestSupport.h"

using namespace rdotest;
using namespace platform::mailstore::testing;
namespace com = platform::com;

namespace {
const QString Personal = QStringLiteral("Personal Folders");
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Done = QStringLiteral("Personal Folders\\Done");
// Property tags carry the property's id in the upper 16 bits and its value type in the lower 16,
// here 001F, the Unicode string type.
constexpr std::uint32_t DisplayName = 0x3001001F, LongFileName = 0x3707001F, FileName = 0x3704001F,
                        LongPath = 0x370D001F, ShortPath = 0x3708001F, ContentId = 0x3712001F;

// Variants carry tags as signed 32-bit integers. A tag from 0x80000000 up becomes negative but
// keeps its bits.
int tagInt(std::uint32_t tag) { return static_cast<int>(tag); }

// The three contents differ, so a test can tell which attachment survived at positions 1, 2 and 3.
FixtureMessage mailWithFiles() {
    FixtureMessage m;
    m.subject = QStringLiteral("Files for you");
    m.attachments = {
        {.fileName = QStringLiteral("a.pdf"), .data = "%PDF-A"},
        {.fileName = QStringLiteral("b.docx"), .data = "PK-B"},
        {.fileName = QStringLiteral("c.txt"), .data = "plain C"},
    };
    return m;
}

// What Python's email package sees in a message file: one entry per leaf part.
QJsonArray pythonParts(const QString& file) {
    // Multipart containers are skipped, so the body counts as the first part. Decoding payloads as
    // latin-1 maps each byte to one character, which carries arbitrary bytes through JSON;
    // toLatin1 on the result restores them.
    const char* script = R"(
import email, email.policy, json, sys, hashlib
with open(sys.argv[1], 'rb') as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
out = []
for part in msg.walk():
    if part.is_multipart():
        continue
    payload = part.get_payload(decode=True) or b''
    out.append({'type': part.get_content_type(), 'filename': part.get_filename() or '',
                'url': str(part.get('X-Mozilla-External-Attachment-URL') or ''),
                'altered': str(part.get('X-Mozilla-Altered') or ''),
                'payload': payload.decode('latin-1')})
print(json.dumps({'subject': str(msg['subject']), 'defects': len(msg.defects), 'parts': out}))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
    // A failed expectation does not stop the function. If Python cannot start or prints nothing,
    // the JSON parses to an empty object and the caller gets an empty array, which its size check
    // then reports.
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
    EXPECT_EQ(result.value(QStringLiteral("defects")).toInt(), 0);
    return result.value(QStringLiteral("parts")).toArray();
}

TEST(Save, RemovingAndLinkingKeepsOtherPartsAndParsesElsewhere) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles()}}}}});
    DispatchRef session = logon();
    DispatchRef message = firstMessage(session, fx, Inbox);
    DispatchRef attachments = get(message, 73).toDispatch();
    // Removing item 2 moves c.txt up from 3 to 2, and the link added next is appended as item 3.
    call(attachments, 84, {i4(2)});  // b.docx
    // The space and the umlaut test the encoding of both the file name and the URL. Nothing
    // creates this file: a link only records where it should be.
    const QString saved = fx.root() + QStringLiteral("/saved/b ä.docx");
    DispatchRef link =
        call(attachments, 101, {str(saved), i4(4), i4(2), str(QStringLiteral("b ä.docx"))}).toDispatch();
    put(link, 3, {i4(tagInt(LongFileName)), str(QStringLiteral("b ä.docx"))});
    put(link, 3, {i4(tagInt(FileName)), str(QStringLiteral("b ä.docx"))});
    // The display name deliberately differs from the file name, so the reread below can show that
    // the two are stored separately.
    put(link, 3, {i4(tagInt(DisplayName)), str(QStringLiteral("b ä.docx<Zip File Name>"))});
    put(link, 3, {i4(tagInt(LongPath)), str(saved)});
    put(link, 3, {i4(tagInt(ShortPath)), str(saved)});
    // The attachment is saved first and the message after it; the file is examined only once both
    // are done.
    call(link, 6);
    call(message, 6);

    const QJsonArray parts = pythonParts(fx.messageFile(Inbox, 0));
    ASSERT_EQ(parts.size(), 4);  // body, a.pdf, c.txt, the link
    EXPECT_EQ(parts[1].toObject().value(QStringLiteral("payload")).toString(), QStringLiteral("%PDF-A"));
    EXPECT_EQ(parts[2].toObject().value(QStringLiteral("payload")).toString(), QStringLiteral("plain C"));
    const QJsonObject linkPart = parts[3].toObject();
    EXPECT_EQ(linkPart.value(QStringLiteral("filename")).toString(), QStringLiteral("b ä.docx"));
    // No content type was given, so it has to be derived from the .docx ending.
    EXPECT_EQ(linkPart.value(QStringLiteral("type")).toString(),
              QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"));
    // Fully encoded, the space in the path becomes %20 and the umlaut %C3%A4.
    EXPECT_EQ(linkPart.value(QStringLiteral("url")).toString(),
              QUrl::fromLocalFile(saved).toString(QUrl::FullyEncoded));
    // Only the beginning is compared, because the date that follows depends on when the test runs.
    EXPECT_TRUE(linkPart.value(QStringLiteral("altered"))
                    .toString()
                    .startsWith(QStringLiteral("AttachmentDetached; date=\"")));

    // A new session sees the link as the suite made it.
    DispatchRef again = get(firstMessage(logon(), fx, Inbox), 73).toDispatch();
    // Three attachments remain, a.pdf, c.txt and the link, against four parts above, where the
    // body was counted too.
    ASSERT_EQ(get(again, 80).toI4(), 3);
    DispatchRef reread = call(again, 4, {i4(3)}).toDispatch();
    EXPECT_EQ(get(reread, 9).toI4(), 4);
    EXPECT_EQ(get(reread, 7).toString(), saved);
    EXPECT_EQ(get(reread, 103).toString(), QStringLiteral("b ä.docx<Zip File Name>"));
    EXPECT_EQ(get(reread, 104).toString(), QStringLiteral("b ä.docx"));
}

// The link's headers and body follow each new path it is given, one set back to an earlier
// path too; setting the path it already has changes nothing of it.
TEST(Save, ALinkFollowsEachPathItIsGiven) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles()}}}}});
    DispatchRef session = logon();
    DispatchRef message = firstMessage(session, fx, Inbox);
    DispatchRef attachments = get(message, 73).toDispatch();
    const QString first = fx.root() + QStringLiteral("/saved/b.docx");
    const QString second = fx.root() + QStringLiteral("/moved/b (2).docx");
    DispatchRef link =
        call(attachments, 101, {str(first), i4(4), i4(2), str(QStringLiteral("b.docx"))}).toDispatch();
    // Saves and parses the file again at each step. The link was added last, so it is the last
    // part. With no parts at all the empty object makes the comparisons fail instead of reading
    // past the end.
    auto linkPart = [&] {
        call(message, 6);
        const QJsonArray parts = pythonParts(fx.messageFile(Inbox, 0));
        return parts.isEmpty() ? QJsonObject() : parts.last().toObject();
    };
    auto url = [](const QString& path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); };
    auto body = [](const QString& path) {
        return QStringLiteral("The attachment was saved to the file\n%1\n").arg(path);
    };
    // Either path property can move the link, and the latest put wins. In the last step the short
    // path still holds the second path while the long path returns to the first, and the link must
    // point to the first again.
    const struct {
        std::uint32_t tag;
        QString path;
    } steps[] = {
        {LongPath, first}, {ShortPath, first}, {LongPath, second}, {ShortPath, second}, {LongPath, first}};
    for (const auto& step : steps) {
        put(link, 3, {i4(tagInt(step.tag)), str(step.path)});
        const QJsonObject part = linkPart();
        EXPECT_EQ(part.value(QStringLiteral("url")).toString(), url(step.path)) << step.path.toStdString();
        // toLatin1 turns the characters back into the original bytes, which are then read as
        // UTF-8. This matters if the temporary folder's path is not plain ASCII.
        EXPECT_EQ(QString::fromUtf8(part.value(QStringLiteral("payload")).toString().toLatin1()),
                  body(step.path));
    }
}

TEST(Save, UnchangedMessageIsNotRewritten) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles()}}}}});
    const QString file = fx.messageFile(Inbox, 0);
    // The lambda runs at once, and its QFile closes on return, so no handle is left open on the
    // message while it is being tested.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    const QDateTime stamp = QFileInfo(file).lastModified();
    DispatchRef message = firstMessage(logon(), fx, Inbox);
    get(get(message, 73).toDispatch(), 80);
    put(message, 65, {Variant::fromBool(true)});  // already unread: no change
    call(message, 6);
    // The name is looked up again because message flags are part of it; a needless flag change
    // would rename the file.
    EXPECT_EQ(fx.messageFile(Inbox, 0), file);
    // The time stamp catches a rewrite with identical bytes, which comparing the content alone
    // would miss.
    EXPECT_EQ(QFileInfo(file).lastModified(), stamp);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

TEST(Attachments, LiveViewAndRemoveShift) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles()}}}}});
    DispatchRef message = firstMessage(logon(), fx, Inbox);
    DispatchRef first = get(message, 73).toDispatch();
    // Holds c.txt, which is item 3 now and is removed below as item 2.
    DispatchRef held = call(first, 4, {i4(3)}).toDispatch();
    // Removing 1 and then 2 takes a.pdf and, after the shift, c.txt.
    call(first, 84, {i4(1)});
    // The list goes from a, b, c to b, c and then to b.
    call(first, 84, {i4(2)});
    // A collection fetched now already shows both removals, although the message has not been
    // saved.
    DispatchRef second = get(message, 73).toDispatch();
    ASSERT_EQ(get(second, 80).toI4(), 1);
    EXPECT_EQ(get(call(second, 4, {i4(1)}).toDispatch(), 104).toString(), QStringLiteral("b.docx"));
    EXPECT_EQ(raised([&] { call(second, 84, {i4(2)}); }), com::DISP_E_BADINDEX);
    // A reference to a removed attachment raises on a write, rather than passing the change on to
    // whichever attachment took its place.
    EXPECT_NE(raised([&] { put(held, 3, {i4(tagInt(DisplayName)), str(QStringLiteral("x"))}); }), 0);
    call(message, 6);
    // Still live after the save.
    EXPECT_EQ(get(second, 80).toI4(), 1);
    call(second, 84, {i4(1)});
    // The removal went through second, yet first reports it: both collections are views of one
    // list.
    EXPECT_EQ(get(first, 80).toI4(), 0);
    call(message, 6);
    // With the last attachment gone, only the body part is left.
    EXPECT_EQ(pythonParts(fx.messageFile(Inbox, 0)).size(), 1);
}

TEST(Attachments, AddByValueCopiesBytesAtOnceAndByReferenceNeedsNoFile) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {FixtureMessage{}}}}}});
    QTemporaryDir temp;
    const QString info = temp.path() + QStringLiteral("/Tavrin attachment info.txt");
    {
        QFile f(info);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The length is given because the text contains zero bytes; without it QByteArray would
        // stop at the first one and hold a single byte. The 8 bytes are four characters of two
        // bytes each.
        f.write(QByteArray("d\0e\0s\0c\0", 8));
    }
    DispatchRef message = firstMessage(logon(), fx, Inbox);
    DispatchRef attachments = get(message, 73).toDispatch();
    // The first number after the path picks the kind, and it reads back through member 9: 1 stores
    // the content, 4 stores a link.
    DispatchRef added =
        call(attachments, 101, {str(info), i4(1), i4(1), str(QStringLiteral("Tavrin attachment info.txt"))})
            .toDispatch();
    ASSERT_TRUE(QFile::remove(info));  // the next description overwrites it
    // The source file is already gone, so this save works only if the bytes were taken when the
    // attachment was added.
    call(added, 6);
    DispatchRef missing =
        call(attachments, 101,
             {str(QStringLiteral("/nowhere/kept.zip")), i4(4), i4(1), str(QStringLiteral("kept.zip"))})
            .toDispatch();
    // The link is accepted although its target does not exist, and it is readable before any save.
    EXPECT_EQ(get(missing, 9).toI4(), 4);
    EXPECT_EQ(get(missing, 7).toString(), QStringLiteral("/nowhere/kept.zip"));
    EXPECT_EQ(get(missing, 104).toString(), QStringLiteral("kept.zip"));
    call(message, 6);

    DispatchRef reread = get(firstMessage(logon(), fx, Inbox), 73).toDispatch();
    ASSERT_EQ(get(reread, 80).toI4(), 2);
    DispatchRef description = call(reread, 4, {i4(1)}).toDispatch();
    EXPECT_EQ(get(description, 104).toString(), QStringLiteral("Tavrin attachment info.txt"));
    EXPECT_EQ(get(description, 103).toString(), QStringLiteral("Tavrin attachment info.txt"));
    EXPECT_EQ(get(description, 9).toI4(), 1);
    EXPECT_EQ(get(description, 13).toBytes(), QByteArray("d\0e\0s\0c\0", 8));
    EXPECT_EQ(get(description, 14).toI4(), 8);
    // Contents put rewrites the bytes.
    put(description, 13, {Variant::fromBytes(QByteArray("n\0e\0w\0", 6))});
    EXPECT_EQ(get(description, 13).toBytes(), QByteArray("n\0e\0w\0", 6));

    // Storing by value needs the content, so an absent file raises at the add itself and not at a
    // later save.
    EXPECT_NE(raised([&] {
                  call(attachments, 101,
                       {str(temp.path() + QStringLiteral("/absent.txt")), i4(1), i4(1),
                        str(QStringLiteral("absent.txt"))});
              }),
              0);
    // A link needs no existing file, but it does need a path.
    EXPECT_NE(raised([&] { call(attachments, 101, {str(QString()), i4(4), i4(1), str(QString())}); }), 0);
}

TEST(Attachments, PropertiesFeedTheTypedGettersAndAbsentOnesReadEmpty) {
    FixtureMessage m = mailWithFiles();
    // Appended last in the fixture, the inline picture is still served as item 1, which moves
    // a.pdf to item 2.
    m.attachments.append({.kind = FixtureAttachment::Inline,
                          .fileName = QStringLiteral("pic.png"),
                          .contentId = QStringLiteral("pic@x")});
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {m}}}}});
    DispatchRef message = firstMessage(logon(), fx, Inbox);
    DispatchRef attachments = get(message, 73).toDispatch();
    DispatchRef pic = call(attachments, 4, {i4(1)}).toDispatch();
    EXPECT_EQ(get(pic, 3, {i4(tagInt(ContentId))}).toString(), QStringLiteral("pic@x"));
    DispatchRef pdf = call(attachments, 4, {i4(2)}).toDispatch();
    // Absent and unknown properties both read as an empty variant without raising, while the typed
    // getter for the path below turns the same absence into an empty string.
    EXPECT_TRUE(get(pdf, 3, {i4(tagInt(ContentId))}).isEmpty());
    EXPECT_TRUE(get(pdf, 3, {i4(tagInt(LongPath))}).isEmpty());
    EXPECT_TRUE(get(pdf, 3, {i4(0x12340003)}).isEmpty());
    EXPECT_EQ(get(pdf, 7).toString(), QString());
    put(pdf, 3, {i4(tagInt(DisplayName)), str(QStringLiteral("Shown name"))});
    put(pdf, 3, {i4(tagInt(LongFileName)), str(QStringLiteral("renamed.pdf"))});
    // The angle brackets belong to the header syntax and are dropped, so the id reads back bare.
    put(pdf, 3, {i4(tagInt(ContentId)), str(QStringLiteral("<cid-1@x>"))});
    EXPECT_EQ(get(pdf, 103).toString(), QStringLiteral("Shown name"));
    EXPECT_EQ(get(pdf, 104).toString(), QStringLiteral("renamed.pdf"));
    EXPECT_EQ(get(pdf, 3, {i4(tagInt(ContentId))}).toString(), QStringLiteral("cid-1@x"));
    // Only the message is saved here. Property changes on an attachment reach the file without a
    // save of the attachment itself.
    call(message, 6);
    DispatchRef reread =
        call(get(firstMessage(logon(), fx, Inbox), 73).toDispatch(), 4, {i4(2)}).toDispatch();
    EXPECT_EQ(get(reread, 103).toString(), QStringLiteral("Shown name"));
    EXPECT_EQ(get(reread, 104).toString(), QStringLiteral("renamed.pdf"));
    EXPECT_EQ(get(reread, 3, {i4(tagInt(ContentId))}).toString(), QStringLiteral("cid-1@x"));
    // Renaming and giving a content id do not change the kind: it is still a stored file.
    EXPECT_EQ(get(reread, 9).toI4(), 1);
}

TEST(Attachments, SaveAsFileReplacesOrRaisesLeavingNoPartialFile) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles()}}}}});
    DispatchRef pdf = call(get(firstMessage(logon(), fx, Inbox), 73).toDispatch(), 4, {i4(1)}).toDispatch();
    QTemporaryDir temp;
    const QString target = temp.path() + QStringLiteral("/a.pdf");
    {
        // The block closes the file before the save below, so the old text is really on disk. It
        // has 24 characters against the 6 of %PDF-A, so overwriting without truncating would leave
        // a visible tail.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and longer file");
    }
    call(pdf, 11, {str(target)});
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("%PDF-A"));

    QDir(temp.path()).mkdir(QStringLiteral("adir"));
    // Four targets that cannot be written: in a missing folder, an existing folder itself, below a
    // regular file, and an empty name.
    for (const QString& bad :
         {temp.path() + QStringLiteral("/missing/a.pdf"), temp.path() + QStringLiteral("/adir"),
          target + QStringLiteral("/below-a-file.pdf"), QString()}) {
        EXPECT_NE(raised([&] { call(pdf, 11, {str(bad)}); }), 0) << bad.toStdString();
    }
    // Nothing was left behind: the saved file and the folder only.
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).size(), 2);
    EXPECT_TRUE(QDir(temp.path() + QStringLiteral("/adir")).isEmpty());
}

TEST(NamedProperties, IdsAreCreatedOnFirstRequestAndStablePerStore) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {FixtureMessage{}}}}},
                     {.displayName = QStringLiteral("Other"), .isDefault = false}});
    const Variant guid = str(QString::fromLatin1(PublicStrings));
    DispatchRef session = logon();
    DispatchRef store = call(session, 11, {str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    // Member 2 maps a GUID and a name to a property tag, and OR with 0x1F sets the Unicode string
    // type in its lower half. The result then works like any fixed tag.
    const int stamp = call(store, 2, {guid, str(QStringLiteral("WOLPPstId"))}).toI4() | 0x1F;
    EXPECT_TRUE(get(store, 3, {i4(stamp)}).isEmpty());  // a fresh store: empty, not an error
    put(store, 3, {i4(stamp), str(QStringLiteral("{11111111-2222-3333-4444-555555555555}"))});
    call(store, 6);

    DispatchRef message = firstMessage(session, fx, Inbox);
    const int status = call(message, 2, {guid, str(QStringLiteral("WOLPProcStatus"))}).toI4() | 0x1F;
    const int rollback = call(message, 2, {guid, str(QStringLiteral("WOLPRollBackData"))}).toI4() | 0x1F;
    // The store and its messages draw on the same set of ids, so three different names must give
    // three different tags.
    EXPECT_NE(status, stamp);
    EXPECT_NE(status, rollback);
    // Named properties have ids from 0x8000 up, which makes the tag negative as an int. The cast
    // to unsigned keeps the shift from copying the sign bit into the upper half.
    EXPECT_GE(std::uint32_t(status) >> 16, 0x8000u);
    put(message, 3, {i4(status), str(QStringLiteral("Processed Flag Sucsess"))});
    // Stores an empty string on purpose; it has to stay distinct from a property that was never
    // set.
    put(message, 3, {i4(rollback), str(QString())});
    call(message, 6);

    DispatchRef later = logon();
    DispatchRef store2 = call(later, 11, {str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    // Asking for the name again after a new logon must give the same tag, because callers may keep
    // tags across sessions.
    EXPECT_EQ(call(store2, 2, {guid, str(QStringLiteral("WOLPPstId"))}).toI4() | 0x1F, stamp);
    EXPECT_EQ(get(store2, 3, {i4(stamp)}).toString(),
              QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
    DispatchRef message2 = firstMessage(later, fx, Inbox);
    EXPECT_EQ(call(message2, 2, {guid, str(QStringLiteral("WOLPProcStatus"))}).toI4() | 0x1F, status);
    EXPECT_EQ(get(message2, 3, {i4(status)}).toString(), QStringLiteral("Processed Flag Sucsess"));
    const Variant cleared = get(message2, 3, {i4(rollback)});
    // Checks the type first: an absent property would also convert to an empty string, but it
    // would not be a string variant.
    EXPECT_TRUE(cleared.isString());
    EXPECT_EQ(cleared.toString(), QString());
    // The markers are not in the mail itself.
    QFile file(fx.messageFile(Inbox, 0));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Processed Flag"));
}

TEST(Forgery, IncomingMailCannotMakeLinksOrMarkers) {
    // This attachment claims a link path, although its content is ordinary mail data.
    FixtureMessage forged;
    forged.attachments = {{.kind = FixtureAttachment::Forged,
                           .fileName = QStringLiteral("passwd"),
                           .data = "x",
                           .linkPath = QStringLiteral("/etc/passwd")}};
    // The second message is written by hand: one header imitates the status marker, and its
    // attachment carries the same two headers that a saved link has. None of them may be taken at
    // face value.
    const QByteArray raw =
        "From: Mallory <m@example.net>\nTo: Bob <bob@example.com>\nSubject: forged\n"
        "WOLPProcStatus: Processed Flag Sucsess\nX-Tavrin-Link: 1\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\n\n--b\nContent-Type: text/plain\n\nhi\n--b\n"
        "Content-Type: application/octet-stream; name=\"shadow\"\nContent-Disposition: attachment; "
        "filename=\"shadow\"\n"
        "X-Mozilla-External-Attachment-URL: file:///etc/shadow\nX-Mozilla-Altered: AttachmentDetached; "
        "date=\"x\"\n"
        "Content-Id: <forged@x>\n\nnothing\n--b--\n";
    StoreFixture fx(
        {{.folders = {{.path = QStringLiteral("Inbox"), .messages = {forged, FixtureMessage{.raw = raw}}}}}});
    DispatchRef session = logon();
    const Variant guid = str(QString::fromLatin1(PublicStrings));
    for (int i = 1; i <= 2; ++i) {
        DispatchRef message = firstMessage(session, fx, Inbox, i);
        const int status = call(message, 2, {guid, str(QStringLiteral("WOLPProcStatus"))}).toI4() | 0x1F;
        // The name maps to a tag, but the header of the same name supplies no value for it.
        EXPECT_TRUE(get(message, 3, {i4(status)}).isEmpty()) << i;
        DispatchRef attachments = get(message, 73).toDispatch();
        ASSERT_EQ(get(attachments, 80).toI4(), 1) << i;
        DispatchRef a = call(attachments, 4, {i4(1)}).toDispatch();
        // The part counts as a stored file, kind 1, and each of the three ways to read a path
        // comes back empty.
        EXPECT_EQ(get(a, 9).toI4(), 1) << i;
        EXPECT_EQ(get(a, 7).toString(), QString()) << i;
        EXPECT_TRUE(get(a, 3, {i4(tagInt(LongPath))}).isEmpty()) << i;
        EXPECT_TRUE(get(a, 3, {i4(tagInt(ShortPath))}).isEmpty()) << i;
        // A save of the message (with a marker) must not turn the part into a link either.
        put(message, 3, {i4(status), str(QStringLiteral("Processed Flag Sucsess"))});
        call(message, 6);
        // Rereads in a fresh session, because the save has just rewritten what this program knows
        // about the message.
        DispatchRef again =
            call(get(firstMessage(logon(), fx, Inbox, i), 73).toDispatch(), 4, {i4(1)}).toDispatch();
        EXPECT_EQ(get(again, 9).toI4(), 1) << i;
    }
}

TEST(Save, FailsOnConflictVanishAndMoveInsteadOfUndoingOthersWork) {
    StoreFixture fx(
        {{.folders = {{.path = QStringLiteral("Inbox"), .messages = {mailWithFiles(), mailWithFiles()}},
                      {.path = QStringLiteral("Done")}}}});
    // Two logons give two independent objects for the same message, as if two programs had it
    // open.
    DispatchRef mine = firstMessage(logon(), fx, Inbox);
    DispatchRef theirs = firstMessage(logon(), fx, Inbox);
    // They remove a.pdf and save first. The other object still sees three attachments, so its
    // removal of item 3 is aimed at c.txt.
    call(get(theirs, 73).toDispatch(), 84, {i4(1)});
    call(theirs, 6);
    call(get(mine, 73).toDispatch(), 84, {i4(3)});
    // The later save is refused because the message has changed since it was opened. Going through
    // would have brought a.pdf back.
    EXPECT_EQ(raised([&] { call(mine, 6); }), static_cast<com::HRESULT>(0x80040109u));
    EXPECT_EQ(pythonParts(fx.messageFile(Inbox, 0)).size(), 3);  // theirs: body, b, c

    // Records changed by another program also conflict.
    const Variant guid = str(QString::fromLatin1(PublicStrings));
    DispatchRef a = firstMessage(logon(), fx, Inbox, 2);
    DispatchRef b = firstMessage(logon(), fx, Inbox, 2);
    // The tag obtained through a also serves b, since ids belong to the store and not to the
    // object.
    const int tag = call(a, 2, {guid, str(QStringLiteral("WOLPProcStatus"))}).toI4() | 0x1F;
    put(a, 3, {i4(tag), str(QStringLiteral("one"))});
    put(b, 3, {i4(tag), str(QStringLiteral("two"))});
    // Only the marker differs here, not the mail text, and that is enough to make the second save
    // fail.
    call(a, 6);
    EXPECT_EQ(raised([&] { call(b, 6); }), static_cast<com::HRESULT>(0x80040109u));

    // A message moved away by another program is not brought back.
    DispatchRef stale = firstMessage(logon(), fx, Inbox, 2);
    DispatchRef mover = firstMessage(logon(), fx, Inbox, 2);
    DispatchRef done = folderOf(logon(), fx, Done);
    DispatchRef moved = call(mover, 68, {Variant::fromDispatch(done)}).toDispatch();
    call(moved, 6);
    // Gives the save something to write; an unchanged message is not rewritten.
    put(stale, 65, {Variant::fromBool(false)});
    EXPECT_EQ(raised([&] { call(stale, 6); }), com::MAPI_E_NOT_FOUND);
    EXPECT_EQ(raised([&] { call(mover, 6); }), com::MAPI_E_NOT_FOUND);  // the mover's old object too
    // Of the two messages one has moved to Done, and the refused saves have not put a second file
    // back into Inbox.
    EXPECT_EQ(fx.folder(Inbox)->messageNames().size(), 1);

    // A vanished message.
    DispatchRef gone = firstMessage(logon(), fx, Inbox, 1);
    ASSERT_TRUE(QFile::remove(fx.messageFile(Inbox, 0)));
    put(gone, 65, {Variant::fromBool(false)});
    EXPECT_EQ(raised([&] { call(gone, 6); }), com::MAPI_E_NOT_FOUND);
    // The failed save must not create the deleted message anew.
    EXPECT_TRUE(fx.folder(Inbox)->messageNames().isEmpty());
}

TEST(Actions, ReadStateFlagsAndMoveOrCopyCarryRecords) {
    FixtureMessage m = mailWithFiles();
    // Appended as the fourth attachment, to show that a link is still a link after the message has
    // changed folders.
    m.attachments.append({.kind = FixtureAttachment::Link,
                          .fileName = QStringLiteral("old.zip"),
                          .linkPath = QStringLiteral("/srv/old.zip")});
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {m, m}},
                                  {.path = QStringLiteral("Done")}}}});
    DispatchRef session = logon();
    const Variant guid = str(QString::fromLatin1(PublicStrings));
    DispatchRef message = firstMessage(session, fx, Inbox);
    const int tag = call(message, 2, {guid, str(QStringLiteral("WOLPProcStatus"))}).toI4() | 0x1F;
    put(message, 3, {i4(tag), str(QStringLiteral("Processed Flag Sucsess"))});
    put(message, 65, {Variant::fromBool(false)});  // mark read; saved by the move
    put(message, 25, {i4(2)});
    put(message, 23, {i4(3)});
    // Opens the target through the session that the message itself returns, so source and target
    // belong to one session.
    DispatchRef target = call(get(message, 1007).toDispatch(), 10,
                              {str(fx.folderEntryId(Done)), str(fx.storeEntryId(Personal)), i4(16)})
                             .toDispatch();
    EXPECT_EQ(get(target, 0x60040001).toString(), QStringLiteral("\\\\Personal Folders\\Done"));
    // The move returns a new object for the message in its new folder. The old one is no longer
    // usable, so later work goes through moved.
    DispatchRef moved = call(message, 68, {Variant::fromDispatch(target)}).toDispatch();
    call(moved, 6);
    EXPECT_EQ(fx.folder(Inbox)->messageNames().size(), 1);

    DispatchRef reread = firstMessage(logon(), fx, Done);
    EXPECT_FALSE(get(reread, 65).toBool());
    EXPECT_EQ(get(reread, 25).toI4(), 2);
    EXPECT_EQ(get(reread, 23).toI4(), 3);
    EXPECT_EQ(get(reread, 3, {i4(tag)}).toString(), QStringLiteral("Processed Flag Sucsess"));
    DispatchRef link = call(get(reread, 73).toDispatch(), 4, {i4(4)}).toDispatch();
    EXPECT_EQ(get(link, 9).toI4(), 4);
    EXPECT_EQ(get(link, 7).toString(), QStringLiteral("/srv/old.zip"));
    // The flags sit at the end of a Maildir file name: F means flagged and S seen. S comes from
    // clearing the unread state before the move.
    EXPECT_TRUE(fx.messageFile(Done, 0).endsWith(QStringLiteral(":2,FS")));

    // The first message has left Inbox, so position 1 is now the other one.
    DispatchRef second = firstMessage(session, fx, Inbox);
    // Not saved before the copy: both the copy and the original must still show this marker in
    // later sessions, so the copy has to write pending changes of the original too.
    put(second, 3, {i4(tag), str(QStringLiteral("Processed Role Back"))});
    call(second, 5, {Variant::fromDispatch(target)});
    EXPECT_EQ(fx.folder(Inbox)->messageNames().size(), 1);
    EXPECT_EQ(fx.folder(Done)->messageNames().size(), 2);
    // Done already holds the moved message, which makes the copy item 2.
    DispatchRef copy = firstMessage(logon(), fx, Done, 2);
    EXPECT_EQ(get(copy, 3, {i4(tag)}).toString(), QStringLiteral("Processed Role Back"));
    EXPECT_EQ(get(call(get(copy, 73).toDispatch(), 4, {i4(4)}).toDispatch(), 9).toI4(), 4);
    EXPECT_NE(get(copy, 0), Variant());
    // The original stays and keeps its own records.
    DispatchRef original = firstMessage(logon(), fx, Inbox);
    EXPECT_EQ(get(original, 3, {i4(tag)}).toString(), QStringLiteral("Processed Role Back"));
    // The original is still unread: marking the first message read before its move did not affect
    // this one.
    EXPECT_TRUE(get(original, 65).toBool());
    // A target that is not a folder object raises instead of moving the message somewhere.
    EXPECT_NE(raised([&] { call(original, 68, {i4(3)}); }), 0);
}
}  // namespace
