/*
 * Exercises logon, browsing and reading through late-bound automation objects, where a member is
 * reached by its number. Outside the two tests that need no mail, a StoreFixture is built first,
 * logon then gives a session, and stores, folders, messages and attachments are reached from it in
 * turn. get reads a property, call invokes a method, and raised turns a failing call into its
 * error code, or 0 when nothing fails. Collections are indexed from 1. The fixture has to exist
 * before the logon and stay in scope, since the objects read what it laid out.
 */
#include <QDir>

#include "platform/redemption/Redemption.h"
#include "platform/redemption/tests/RdoTestSupport.h"

using namespace rdotest;
using namespace platform::mailstore::testing;
namespace com = platform::com;

namespace {
// Paths begin with the store's display name, and the doubled backslash is a single separator:
// Personal Folders\Inbox.
const QString Personal = QStringLiteral("Personal Folders");
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
// Text form of a property tag: %1 takes eight hex digits. Tags can also be passed as plain
// integers, as the 0x3712001F reads below do.
const QString Proptag = QStringLiteral("http://schemas.microsoft.com/mapi/proptag/0x%1");

TEST(Session, LogsOnInBothArgumentFormsAndOff) {
    StoreFixture fx({FixtureStore{}});
    DispatchRef first = logon();
    EXPECT_TRUE(get(first, 2).toBool());
    // The flag is read on both sides of this call, because the false value after it proves a
    // change only if it was true before.
    call(first, 18);
    EXPECT_FALSE(get(first, 2).toBool());

    DispatchRef second;
    ASSERT_TRUE(com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), second));
    EXPECT_FALSE(get(second, 2).toBool());
    // Logs on by member number with all six arguments given, the first an empty string. The next
    // test omits the first four instead.
    call(second, 4, {str(QString()), i4(0), i4(0), i4(1), i4(4242), i4(0)});
    EXPECT_TRUE(get(second, 2).toBool());
}

// No StoreFixture exists here, so there is no profile to log on to. Any nonzero code passes: the
// test fixes that these calls raise, not which error they raise.
TEST(Session, LogonWithoutProfileRaisesAndCallsBeforeLogonRaise) {
    DispatchRef session;
    ASSERT_TRUE(com::CreateDispatch(QStringLiteral("Redemption.RDOSession"), session));
    EXPECT_NE(raised([&] { get(session, 6); }), 0);
    EXPECT_NE(raised([&] {
                  call(session, 4,
                       {Variant::omitted(), Variant::omitted(), Variant::omitted(), Variant::omitted(), i4(0),
                        i4(1)});
              }),
              0);
    // The failed attempt must leave the flag false, so that a caller can still rely on it after
    // catching the error.
    EXPECT_FALSE(get(session, 2).toBool());
}

TEST(Session, ListsStoresWithRootFoldersAndDisplayNames) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox")}}},
                     {.displayName = QStringLiteral("Archive 2023"), .isDefault = false}});
    DispatchRef session = logon();
    DispatchRef stores = get(session, 6).toDispatch();
    ASSERT_EQ(get(stores, 2).toI4(), 2);
    DispatchRef second = get(stores, 0, {i4(2)}).toDispatch();
    EXPECT_EQ(get(second, 10).toString(), QStringLiteral("Archive 2023"));
    DispatchRef root = get(get(stores, 0, {i4(1)}).toDispatch(), 104).toDispatch();
    // The four backslashes in the literal are two in the path, \\Personal Folders. A child folder
    // adds one more separator and its own name.
    EXPECT_EQ(get(root, 0x60040001).toString(), QStringLiteral("\\\\Personal Folders"));
    // The root folder has no id of its own: it reports the id of its store.
    EXPECT_EQ(get(root, 12).toString(), fx.storeEntryId(Personal));
    EXPECT_NE(raised([&] { get(stores, 0, {i4(3)}); }), 0);
}

TEST(Session, OpensByEntryIdAndRaisesForUnknownIds) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {FixtureMessage{}}}}}});
    DispatchRef session = logon();
    DispatchRef store = call(session, 11, {str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    ASSERT_FALSE(store.isNull());
    // The three spaces check that trailing blanks in an id are ignored. The id read back from the
    // folder is the unpadded one.
    DispatchRef inbox =
        call(store, 8, {str(fx.folderEntryId(Inbox) + QStringLiteral("   ")), i4(16)}).toDispatch();
    EXPECT_EQ(get(inbox, 0).toString(), QStringLiteral("Inbox"));
    EXPECT_EQ(get(inbox, 9).toString(), fx.folderEntryId(Inbox));
    EXPECT_EQ(get(inbox, 7).toString(), QStringLiteral("IPM.Note"));
    // value(0) yields an empty string for an empty list, so a fixture without messages would fail
    // at the open below instead of reading past the end.
    const QString messageId = fx.messageEntryIds(Inbox).value(0);
    DispatchRef message =
        call(session, 9, {str(messageId), str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    EXPECT_EQ(get(message, 0).toString(), QStringLiteral("Test message"));

    const QString unknown = QStringLiteral("00112233445566778899AABBCCDDEEFF");
    struct Case {
        const char* what;
        std::function<void()> call;
    };
    // The lambdas capture session and store by reference and run only in the loop below, so both
    // must outlive the table. Each row has to end in exactly MAPI_E_NOT_FOUND, and its label tells
    // which one failed.
    const Case cases[] = {
        {"store",
         [&] {
             call(session, 11, {str(unknown), i4(16)});
         }},
        {"store by empty id",
         [&] {
             // An empty store id is an unknown id too; it does not fall back to the default store.
             call(session, 11, {str(QString()), i4(16)});
         }},
        {"folder of store",
         [&] {
             call(store, 8, {str(unknown), i4(16)});
         }},
        {"folder of session",
         [&] {
             call(session, 10, {str(unknown), str(fx.storeEntryId(Personal)), i4(16)});
         }},
        {"folder in unknown store",
         [&] {
             // The folder id is real here and only the store id is unknown, so a good folder id
             // must not make up for a wrong store.
             call(session, 10, {str(fx.folderEntryId(Inbox)), str(unknown), i4(16)});
         }},
        {"message",
         [&] {
             call(session, 9,
                  {str(fx.folderEntryId(Inbox) + QStringLiteral("4142")), str(fx.storeEntryId(Personal)),
                   i4(16)});
         }},
        {"message with bad id",
         [&] {
             // Text that is not even hex gives the same error as a well-formed id that is merely
             // unknown.
             call(session, 9, {str(QStringLiteral("zz")), Variant::omitted(), i4(16)});
         }},
    };
    for (const Case& c : cases) EXPECT_EQ(raised(c.call), com::MAPI_E_NOT_FOUND) << c.what;
}

TEST(Session, EmptyReferenceCallsDoNothing) {
    DispatchRef none;
    // The text is a marker. Calls on an empty reference return without raising and leave the
    // output argument untouched, so a caller keeps its own default instead of getting a cleared
    // value.
    Variant result = Variant::fromString(QStringLiteral("kept"));
    none.invoke(17, InvokeKind::PropertyGet, {}, result);
    EXPECT_EQ(result.toString(), QStringLiteral("kept"));
    QString text = QStringLiteral("kept");
    none.getProperty(0, text);
    EXPECT_EQ(text, QStringLiteral("kept"));
}

TEST(Folders, FirstAndNextWalkWithOwnCursorAndAddCreatesMailFolders) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox")},
                                  {.path = QStringLiteral("Drafts")},
                                  {.path = QStringLiteral("Inbox\\Projects")}}}});
    DispatchRef session = logon();
    DispatchRef root =
        get(call(session, 11, {str(fx.storeEntryId(Personal)), i4(16)}).toDispatch(), 104).toDispatch();
    DispatchRef folders = get(root, 18).toDispatch();
    DispatchRef other = get(root, 18).toDispatch();
    QStringList names;
    // Member 5 starts the walk, member 7 advances it, and a null object ends it.
    for (DispatchRef f = call(folders, 5).toDispatch(); !f.isNull(); f = call(folders, 7).toDispatch()) {
        names.append(get(f, 0).toString());
        call(other, 5);  // another collection's cursor does not move this one
    }
    // The fixture lists Inbox before Drafts, yet Drafts comes first: the walk is sorted by name.
    // Projects is missing because it lies below Inbox and only direct children are walked.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Drafts"), QStringLiteral("Inbox")}));
    // GetFirst starts over.
    EXPECT_EQ(get(call(folders, 5).toDispatch(), 0).toString(), QStringLiteral("Drafts"));

    // An empty class makes a mail folder whose items default to IPM.Note, while IPF.Task below
    // leads to IPM.Task.
    DispatchRef added = call(folders, 4, {str(QStringLiteral("Reports")), str(QString())}).toDispatch();
    EXPECT_EQ(get(added, 0x60040001).toString(), QStringLiteral("\\\\Personal Folders\\Reports"));
    EXPECT_EQ(get(added, 7).toString(), QStringLiteral("IPM.Note"));
    DispatchRef task =
        call(folders, 4, {str(QStringLiteral("Todo")), str(QStringLiteral("IPF.Task"))}).toDispatch();
    EXPECT_EQ(get(task, 7).toString(), QStringLiteral("IPM.Task"));
    // Names clash regardless of case, so inbox is refused because Inbox exists.
    EXPECT_EQ(raised([&] {
                  call(folders, 4, {str(QStringLiteral("inbox")), str(QString())});
              }),
              static_cast<com::HRESULT>(0x80040604u));
    // The new folder opens by its id.
    DispatchRef reopened =
        call(session, 10, {get(added, 9), str(fx.storeEntryId(Personal)), i4(16)}).toDispatch();
    EXPECT_EQ(get(reopened, 0).toString(), QStringLiteral("Reports"));
    DispatchRef inbox = call(folders, 7).toDispatch();  // after GetFirst (Drafts): Inbox
    DispatchRef children = get(inbox, 18).toDispatch();
    EXPECT_EQ(get(call(children, 5).toDispatch(), 0).toString(), QStringLiteral("Projects"));
    EXPECT_TRUE(call(children, 7).toDispatch().isNull());
}

TEST(Message, HeaderReadsAndMapiProperties) {
    FixtureMessage m;
    m.subject = QStringLiteral("Angebot für Öl");
    // The quoted sender has to come back as a name without its quotes and a bare address, with the
    // umlaut intact.
    m.from = QStringLiteral("\"Ünal Kaya\" <unal@example.com>");
    m.to = {QStringLiteral("Bob Baker <bob@example.com>"), QStringLiteral("Carol <carol@example.com>")};
    m.senderAddressType = QStringLiteral("EX");
    StoreFixture fx(
        {{.folders = {{.path = QStringLiteral("Inbox"), .messages = {m, FixtureMessage{.read = true}}}}}});
    DispatchRef session = logon();
    DispatchRef message = firstMessage(session, fx, Inbox);
    EXPECT_EQ(get(message, 0).toString(), QStringLiteral("Angebot für Öl"));
    EXPECT_EQ(get(message, 52).toString(), QStringLiteral("Ünal Kaya"));
    EXPECT_EQ(get(message, 50).toString(), QStringLiteral("unal@example.com"));
    // The message sets no date, so the expected one is the fixture's default, in local time.
    EXPECT_EQ(get(message, 41).toDate().toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(9, 0)));
    EXPECT_TRUE(get(message, 65).toBool());
    EXPECT_EQ(get(message, 38).toString(), QString());  // the store has no owner name

    auto field = [&](const char* tag) { return get(message, 3, {str(Proptag.arg(QLatin1String(tag)))}); };
    EXPECT_EQ(field("0C1A001F").toString(), QStringLiteral("Ünal Kaya"));
    EXPECT_EQ(field("0C1E001F").toString(), QStringLiteral("EX"));
    EXPECT_EQ(field("0C1F001F").toString(), QStringLiteral("unal@example.com"));
    // The recipient line holds names only, joined by a semicolon and a space; the addresses are
    // left out.
    EXPECT_EQ(field("0E04001F").toString(), QStringLiteral("Bob Baker; Carol"));
    const QString headers = field("007D001E").toString();
    // Upper-casing makes the search independent of header case, and the leading newline demands
    // that From starts a line.
    EXPECT_TRUE(headers.toUpper().contains(QStringLiteral("\nFROM:"))) << headers.toStdString();
    // A tag the message does not have reads as an empty variant and raises nothing, in text form
    // here and as an integer below.
    EXPECT_TRUE(field("12345678").isEmpty());
    EXPECT_TRUE(get(message, 3, {i4(0x3712001F)}).isEmpty());

    DispatchRef recipients = get(message, 77).toDispatch();
    ASSERT_EQ(get(recipients, 80).toI4(), 2);
    DispatchRef carol = call(recipients, 4, {i4(2)}).toDispatch();
    EXPECT_EQ(get(carol, 1, {str(QStringLiteral("DAV:displayname"))}).toString(), QStringLiteral("Carol"));
    EXPECT_EQ(get(carol, 1, {str(Proptag.arg(QLatin1String("39FE001E")))}).toString(),
              QStringLiteral("carol@example.com"));
    EXPECT_EQ(get(carol, 1, {str(Proptag.arg(QLatin1String("3003001E")))}).toString(),
              QStringLiteral("carol@example.com"));

    DispatchRef second = firstMessage(session, fx, Inbox, 2);
    EXPECT_FALSE(get(second, 65).toBool());
    // Compares object identity: the message hands back the very session it was opened from.
    EXPECT_EQ(get(second, 1007).toDispatch(), session);
}

TEST(Attachments, TypesNamesSizesAndContents) {
    FixtureMessage m;
    m.attachments = {
        {.fileName = QStringLiteral("report.pdf"), .data = "%PDF-1.4"},
        {.kind = FixtureAttachment::Inline,
         .fileName = QStringLiteral("logo.png"),
         .data = "PNGDATA",
         .contentId = QStringLiteral("logo@example.com")},
        {.kind = FixtureAttachment::Embedded, .fileName = QStringLiteral("note.eml")},
        {.kind = FixtureAttachment::Link,
         .fileName = QStringLiteral("big.zip"),
         .linkPath = QStringLiteral("/home/u/saved/big.zip")},
    };
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"), .messages = {m}}}}});
    DispatchRef session = logon();
    DispatchRef attachments = get(firstMessage(session, fx, Inbox), 73).toDispatch();
    ASSERT_EQ(get(attachments, 80).toI4(), 4);
    struct Row {
        int type;
        QString fileName;
        QString contentId;
        QString linkPath;
    };
    // Rows follow the order the collection serves, not the order of the fixture: the inline
    // logo.png moves ahead of report.pdf, which therefore becomes item 2.
    const Row rows[] = {
        {1, QStringLiteral("logo.png"), QStringLiteral("logo@example.com"), QString()},
        {1, QStringLiteral("report.pdf"), QString(), QString()},
        {5, QStringLiteral("note.eml"), QString(), QString()},
        {4, QStringLiteral("big.zip"), QString(), QStringLiteral("/home/u/saved/big.zip")},
    };
    for (int i = 0; i < 4; ++i) {
        DispatchRef a = call(attachments, 4, {i4(i + 1)}).toDispatch();
        EXPECT_EQ(get(a, 9).toI4(), rows[i].type) << i;
        EXPECT_EQ(get(a, 104).toString(), rows[i].fileName) << i;
        EXPECT_EQ(get(a, 103).toString(), rows[i].fileName) << i;
        EXPECT_EQ(get(a, 3, {i4(0x3712001F)}).toString(), rows[i].contentId) << i;
        EXPECT_EQ(get(a, 7).toString(), rows[i].linkPath) << i;
        EXPECT_EQ(get(attachments, 0, {i4(i + 1)}).toDispatch().isNull(), false);
    }
    DispatchRef pdf = call(attachments, 4, {i4(2)}).toDispatch();
    // The size is that of the decoded content: %PDF-1.4 has 8 characters.
    EXPECT_EQ(get(pdf, 14).toI4(), 8);
    EXPECT_EQ(get(pdf, 13).toBytes(), QByteArray("%PDF-1.4"));
    // With four attachments the valid range is 1 to 4, so 5 and 0 both fall outside it.
    EXPECT_EQ(raised([&] { call(attachments, 4, {i4(5)}); }), com::DISP_E_BADINDEX);
    EXPECT_EQ(raised([&] { call(attachments, 4, {i4(0)}); }), com::DISP_E_BADINDEX);
}

TEST(Items, CountTakesASnapshotThatItemIndexes) {
    StoreFixture fx({{.folders = {{.path = QStringLiteral("Inbox"),
                                   .messages = {FixtureMessage{.subject = QStringLiteral("one")},
                                                FixtureMessage{.subject = QStringLiteral("two")},
                                                FixtureMessage{.subject = QStringLiteral("three")}}}}}});
    DispatchRef session = logon();
    DispatchRef items = get(folderOf(session, fx, Inbox), 17).toDispatch();
    ASSERT_EQ(get(items, 1).toI4(), 3);
    // The date lies before those of the other messages, so this one sorts to the front once the
    // list is rebuilt.
    fx.addMessage(Inbox, FixtureMessage{.subject = QStringLiteral("late arrival"),
                                        .received = QDateTime(QDate(2024, 1, 1), QTime(8, 0))});
    // The snapshot keeps its order until the count is read again.
    EXPECT_EQ(get(call(items, 9, {i4(1)}).toDispatch(), 0).toString(), QStringLiteral("one"));
    EXPECT_EQ(get(call(items, 9, {i4(3)}).toDispatch(), 0).toString(), QStringLiteral("three"));
    // The folder now holds four messages, but the bound is still the three counted earlier.
    EXPECT_EQ(raised([&] { call(items, 9, {i4(4)}); }), com::DISP_E_BADINDEX);
    ASSERT_EQ(get(items, 1).toI4(), 4);
    EXPECT_EQ(get(call(items, 9, {i4(1)}).toDispatch(), 0).toString(), QStringLiteral("late arrival"));
    // A message that left the folder since the count raises.
    QFile::remove(fx.messageFile(Inbox, 3));
    // Position 4 is within the new snapshot, so the error is a missing message and not a bad
    // index.
    EXPECT_EQ(raised([&] { call(items, 9, {i4(4)}); }), com::MAPI_E_NOT_FOUND);
}
}  // namespace
