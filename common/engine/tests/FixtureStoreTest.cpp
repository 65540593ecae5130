// The engine's store and folder opening, header reading and work list on real stores of the
// mail layer, reached through the session objects as the programs reach them.

#include <gtest/gtest.h>

#include "common/engine/OutlookMailProcessor.h"
#include "common/engine/RdoMail.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/redemption/RdoDispIds.h"

namespace {

using namespace platform::mailstore::testing;
using platform::com::DispatchRef;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

const QString kStore = QStringLiteral("Personal Folders");
const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
// It has the look of an identifier but opens no store or folder of the fixtures, which forces the
// fallback paths.
const QString kStaleId = QStringLiteral("00112233445566778899AABBCCDDEEFF");

QString q(const char* text) { return QString::fromUtf8(text); }

// A logged-on session with its current store opened.
struct Session {
    // Logon has to come before OpenStore. EXPECT is used because GoogleTest's ASSERT macros return
    // from the function and cannot be used in a constructor.
    explicit Session(const StoreFixture& fx) {
        QString error;
        EXPECT_TRUE(file.Logon(error)) << error.toStdString();
        EXPECT_TRUE(file.OpenStore(fx.storeEntryId(kStore), kStore, QString()));
    }
    // A Session is declared after its StoreFixture, so it is destroyed first and logs off while
    // the fixture still exists.
    ~Session() { file.Logoff(); }
    COrbanelOutlookFile file;
};

struct OpenCase {
    const char* label;
    // Each level must end in a backslash. "Inbox" without one holds no complete level, so nothing
    // is opened or created for it.
    const char* path;  // below the store, as the worker passes it
    const char*
        entryId;  // "@path" stands for that fixture folder's identifier, "stale" for one that opens nothing
    // 1 does not mean that a folder was opened: a path whose level could not be made also gives 1
    // with a null folder. Callers must test the folder itself. 0 is expected where the identifier
    // is stale and the path is empty.
    int result;
    const char* opened;  // the fixture path of the folder handed back; empty for none
    // True when the folder was reached by its path; the caller's identifier is then overwritten
    // with the one of the folder opened.
    bool entryIdReplaced;
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.label; }

class FixtureFolderOpening : public ::testing::TestWithParam<OpenCase> {};

// The identifier is passed by reference and serves as both input and output, so a copy of what was
// given is kept to tell a replaced identifier from an untouched one.
TEST_P(FixtureFolderOpening, OpensByIdentifierElseByPathCreatingMailFolders) {
    const OpenCase& c = GetParam();
    StoreFixture fx(
        {{.folders = {{.path = q("Inbox")}, {.path = q("Inbox\\Projects")}, {.path = q("Sent Items")}}}});
    Session session(fx);
    // The fixture's identifiers are known only once it is built, so the table holds markers that
    // are resolved here; mid(1) drops the "@" before the path is looked up.
    const QString given = q(c.entryId) == q("stale")                  ? kStaleId
                          : q(c.entryId).startsWith(QLatin1Char('@')) ? fx.folderEntryId(q(c.entryId).mid(1))
                                                                      : q(c.entryId);
    QString entryId = given;
    DispatchRef folder;
    EXPECT_EQ(session.file.OpenFolder(q(c.path), folder, QString(), entryId), c.result);

    if (*c.opened) {
        ASSERT_FALSE(folder.isNull());
        // The folder is looked up through the fixture and not the session, which proves that a
        // created level really reached the store.
        const auto expected = fx.folder(q(c.opened));
        ASSERT_NE(expected, nullptr) << "the folder exists in the store";
        EXPECT_EQ(CRdoDispatch::GetString9(folder), expected->entryId());
        // Folders made along the way must be mail folders like those already there, hence the
        // check of the message class.
        EXPECT_EQ(expected->messageClass(), q("IPM.Note"));
        EXPECT_EQ(entryId, c.entryIdReplaced ? expected->entryId() : given);
    } else {
        // When nothing opens, the identifier must stay as it was, so a failed attempt does not
        // cost the caller the old value.
        EXPECT_TRUE(folder.isNull());
        EXPECT_EQ(entryId, given);
    }
}

// In the first case identifier and path name different folders, and the identifier wins. "inbox"
// shows the limit of creation: the lookup respects case and misses "Inbox", yet the store refuses
// a second folder whose name differs only in case. Nothing below the refused level may be created
// either, or "Deeper" would end up under the wrong parent.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixtureFolderOpening,
    ::testing::Values(OpenCase{"ByIdentifier", "Sent Items\\", "@Personal Folders\\Inbox\\Projects", 1,
                               "Personal Folders\\Inbox\\Projects", false},
                      OpenCase{"StaleIdentifierPathStillThere", "Inbox\\Projects\\", "stale", 1,
                               "Personal Folders\\Inbox\\Projects", true},
                      OpenCase{"NoIdentifierByPath", "Sent Items\\", "", 1, "Personal Folders\\Sent Items",
                               true},
                      OpenCase{"MissingLevelsCreated", "Inbox\\Clients\\Acme Ltd\\", "stale", 1,
                               "Personal Folders\\Inbox\\Clients\\Acme Ltd", true},
                      OpenCase{"NewTopLevelCreated", "Receipts\\", "", 1, "Personal Folders\\Receipts", true},
                      OpenCase{"OtherLetterCaseIsNotFoundAndCannotBeAdded", "inbox\\", "stale", 1, "", false},
                      OpenCase{"LevelBelowARefusedOneIsNotCreated", "inbox\\Deeper\\", "stale", 1, "", false},
                      OpenCase{"PathWithoutLevel", "Inbox", "stale", 1, "", false},
                      OpenCase{"NothingToOpen", "", "stale", 0, "", false}),
    [](const ::testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.label); });

TEST(FixtureStoreOpening, OpensTheStoreOfTheIdentifierAndNoOther) {
    StoreFixture fx({{.folders = {{.path = q("Inbox")}}}, {.displayName = q("Archive"), .isDefault = false}});
    COrbanelOutlookFile file;
    QString error;
    ASSERT_TRUE(file.Logon(error));
    EXPECT_TRUE(file.OpenStore(fx.storeEntryId(q("Archive"))));
    EXPECT_EQ(CRdoDispatch::GetString10(file.currentStore), q("Archive"));
    // The right display name does not rescue a wrong identifier. The failed call must also clear
    // the store opened just before, or later work would go on in "Archive" unnoticed.
    EXPECT_FALSE(file.OpenStore(kStaleId, q("Archive"), q("{12345678-1234-1234-1234-123456789012}")));
    EXPECT_TRUE(file.currentStore.isNull());
    EXPECT_FALSE(file.OpenStore(QString()));
    file.Logoff();
}

// The second call starts from a stale identifier, so it has to go by the path again. If the new
// level were not found, another folder would be added; the equal identifiers and the single child
// of Inbox rule that out.
TEST(FixtureStoreOpening, TheLevelCreatedIsFoundOnTheNextOpening) {
    StoreFixture fx({{.folders = {{.path = q("Inbox")}}}});
    Session session(fx);
    QString first;
    DispatchRef folder;
    session.file.OpenFolder(q("Inbox\\New\\"), folder, QString(), first);
    ASSERT_FALSE(first.isEmpty());
    QString second = kStaleId;
    session.file.OpenFolder(q("Inbox\\New\\"), folder, QString(), second);
    EXPECT_EQ(second, first);
    EXPECT_EQ(fx.folder(kInbox)->children().size(), 1u);
}

struct HeaderCase {
    const char* label;
    FixtureMessage message;
    // "EX" marks an Exchange sender. In those cases the expected sender comes from the From line
    // of the message's header block.
    const char* addressType;  // recorded afterwards; null keeps the store's "SMTP"
    const char* senderName;
    const char* senderAddress;
    const char* receivedByName;
    const char* recipientAddress;
    QStringList names;
    QStringList addresses;
};

void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.label; }

FixtureMessage raw(const char* text) {
    FixtureMessage m;
    m.raw = QByteArray(text);
    return m;
}

class FixtureMessageHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(FixtureMessageHeader, ReadsWhatTheMessageSays) {
    const HeaderCase& c = GetParam();
    StoreFixture fx({{.folders = {{.path = q("Inbox"), .messages = {c.message}}}}});
    // The type is changed on the stored message and saved before the session opens, so the session
    // reads the altered message.
    if (c.addressType) {
        auto stored = fx.message(kInbox, 0);
        stored->setProperty(platform::mailstore::tags::SenderAddrType, q(c.addressType));
        stored->save();
    }
    Session session(fx);
    QString folderId = fx.folderEntryId(kInbox);
    DispatchRef folder;
    session.file.OpenFolder(q("Inbox\\"), folder, QString(), folderId);
    DispatchRef items;
    folder.getProperty(DISPID_FOLDER_ITEMS, items);
    std::int32_t count = 0;
    items.getProperty(DISPID_ITEMS_COUNT, count);
    // The fetch below asks for position 1, the first one as positions start at 1, so the test
    // stops here if the folder does not hold exactly one message.
    ASSERT_EQ(count, 1);
    Variant fetched;
    items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(1)}, fetched);

    // The header is read into the fields of this object. A new one for each case keeps values of
    // an earlier message from passing for results.
    COutlookMailProcessor context;
    EXPECT_EQ(context.ReadMessageHeader(fetched.toDispatch()), 1);
    EXPECT_EQ(context.senderName, q(c.senderName));
    EXPECT_EQ(context.senderAddress, q(c.senderAddress));
    EXPECT_EQ(context.receivedByName, q(c.receivedByName));
    EXPECT_EQ(context.recipientAddress, q(c.recipientAddress));
    EXPECT_EQ(context.recipientNames, c.names);
    EXPECT_EQ(context.recipientAddresses, c.addresses);
    EXPECT_NE(context.receivedTime, 0.0);
}

// "From:" appears twice before the real header: in the signature's h= list and at the start of its
// folded b= value, with an address of its own. A plain search for the first "From:" would report
// the wrong sender; only a line that begins with the header name counts.
const char* kSignedMail =
    "DKIM-Signature: v=1; a=rsa-sha256; d=x.org; h=From:To:Subject;\r\n"
    "\tb=From:<forged@evil.example>\r\n"
    "From: Real Sender <Real.Sender@X.org>\r\n"
    "To: Bob <bob@example.com>, Carl <carl@example.com>\r\n"
    "Subject: Signed\r\n"
    "Date: Fri, 01 Mar 2024 09:00:00 +0000\r\n"
    "\r\n"
    "Body\r\n";

// A line that starts with a tab continues the header above it. The name is on the first line and
// the address on the second, so both lines must be joined before the address is taken.
const char* kFoldedFrom =
    "To: bob@example.com\r\n"
    "From: Folded Sender\r\n"
    "\t<Folded@X.org>\r\n"
    "Subject: Folded\r\n"
    "Date: Fri, 01 Mar 2024 09:00:00 +0000\r\n"
    "\r\n"
    "Body\r\n";

// The only "From:" line stands after the blank line and so belongs to the body. The search must
// end with the headers and leave both sender name and address empty, and the "from" inside the
// Received line must not count.
const char* kNoFrom =
    "Received: from mx.x.org by mail.example.com; Fri, 01 Mar 2024 09:00:00 +0000\r\n"
    "To: bob@example.com\r\n"
    "Subject: No sender\r\n"
    "Date: Fri, 01 Mar 2024 09:00:00 +0000\r\n"
    "\r\n"
    "From: <body@x.org>\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FixtureMessageHeader,
    ::testing::Values(
        HeaderCase{"SmtpSender",
                   FixtureMessage{},
                   nullptr,
                   "Ann Archer",
                   "ann@example.com",
                   "Bob Baker",
                   "bob@example.com",
                   {"Bob Baker"},
                   {"bob@example.com"}},
        HeaderCase{"ExchangeSenderFromTheHeaderBlock",
                   FixtureMessage{.from = q("Ann Archer <Ann.Archer@Example.COM>"),
                                  .to = {q("Bob Baker <bob@example.com>"), q("Carl <carl@example.com>")},
                                  .cc = {q("dora@example.com")}},
                   "EX",
                   "Ann Archer",
                   "ann.archer@example.com",
                   "Bob Baker",
                   "bob@example.com",
                   {"Bob Baker", "Carl", "dora@example.com"},
                   {"bob@example.com", "carl@example.com", "dora@example.com"}},
        HeaderCase{"SignatureHeaderListIsNoSender",
                   raw(kSignedMail),
                   "EX",
                   "Real Sender",
                   "real.sender@x.org",
                   "Bob",
                   "bob@example.com",
                   {"Bob", "Carl"},
                   {"bob@example.com", "carl@example.com"}},
        HeaderCase{"FoldedFromHeader",
                   raw(kFoldedFrom),
                   "EX",
                   "Folded Sender",
                   "folded@x.org",
                   "bob@example.com",
                   "bob@example.com",
                   {"bob@example.com"},
                   {"bob@example.com"}},
        HeaderCase{"NoFromHeaderNeverGivesTheHeaderBlock",
                   raw(kNoFrom),
                   "EX",
                   "",
                   "",
                   "bob@example.com",
                   "bob@example.com",
                   {"bob@example.com"},
                   {"bob@example.com"}},
        HeaderCase{"ReceivedByRecorded",
                   FixtureMessage{.to = {q("Bob <bob@example.com>"), q("Carl <carl@example.com>")},
                                  .receivedByName = q("Carl")},
                   nullptr,
                   "Ann Archer",
                   "ann@example.com",
                   "Carl",
                   "carl@example.com",
                   {"Bob", "Carl"},
                   {"bob@example.com", "carl@example.com"}}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.label); });

TEST(FixtureWorkList, LeavesOutLinksAndDescriptionsAndMarksEmbeddedItems) {
    FixtureMessage message;
    // The seven attachments give five entries. The link in second place and the description in
    // third are left out. The description's name is compared with its case, so "tavrin attachment
    // info.TXT" stays. The last one carries a link path but is not of the link kind, so it must be
    // treated as an ordinary file and not be dropped.
    message.attachments = {
        {.fileName = q("Report.pdf"), .data = "%PDF-1.4"},
        {.kind = FixtureAttachment::Link, .fileName = q("Old.pdf"), .linkPath = q("/tmp/saved/Old.pdf")},
        {.fileName = q("Tavrin attachment info.txt")},
        {.kind = FixtureAttachment::Inline,
         .fileName = q("logo.png"),
         .data = "\x89PNG",
         .contentId = q("logo@x.org")},
        {.kind = FixtureAttachment::Embedded, .fileName = q("Forwarded.eml")},
        {.fileName = q("tavrin attachment info.TXT")},
        {.kind = FixtureAttachment::Forged,
         .fileName = q("Looks like a link.pdf"),
         .linkPath = q("/etc/passwd")},
    };
    StoreFixture fx({{.folders = {{.path = q("Inbox"), .messages = {message}}}}});
    Session session(fx);
    QString folderId = fx.folderEntryId(kInbox);
    DispatchRef folder;
    session.file.OpenFolder(q("Inbox\\"), folder, QString(), folderId);
    DispatchRef items;
    folder.getProperty(DISPID_FOLDER_ITEMS, items);
    std::int32_t count = 0;
    items.getProperty(DISPID_ITEMS_COUNT, count);
    Variant fetched;
    items.invoke(DISPID_ITEMS_ITEM, InvokeKind::Method, {Variant::fromI4(1)}, fetched);
    DispatchRef attachments;
    fetched.toDispatch().getProperty(DISPID_MESSAGE_ATTACHMENTS, attachments);

    COutlookMailProcessor context;
    ProcessDataList list;
    EXPECT_EQ(context.BuildAttachmentList(attachments, list), 1);

    struct Want {
        const char* fileName;
        int type;
        const char* contentId;
    };
    // Inline and embedded attachments share type 5 and ordinary files have type 1. Of these five,
    // only the inline picture has a content identifier.
    const std::vector<Want> wanted = {{"Report.pdf", 1, ""},
                                      {"logo.png", 5, "logo@x.org"},
                                      {"Forwarded.eml", 5, ""},
                                      {"tavrin attachment info.TXT", 1, ""},
                                      {"Looks like a link.pdf", 1, ""}};
    // Equal counts together with every wanted name being found show that the list holds nothing
    // else.
    ASSERT_EQ(list.size(), wanted.size());
    std::int32_t previous = 0;
    for (const Want& w : wanted) {
        const auto found = std::find_if(
            list.begin(), list.end(), [&](const auto& item) { return item->GetFileName() == q(w.fileName); });
        ASSERT_NE(found, list.end()) << w.fileName;
        const COutlookMailProcessData& item = **found;
        EXPECT_EQ(item.attachmentType, w.type) << w.fileName;
        EXPECT_EQ(item.GetContentId(), q(w.contentId)) << w.fileName;
        // The size must be above zero even for attachments that were given no data here, such as
        // the embedded message.
        EXPECT_GT(item.size, 0) << w.fileName;
        // The index fetches the same attachment again, as message processing does.
        Variant again;
        // The index is the position among the message's attachments, not in the list. "logo.png"
        // is second in the list but must be fetched as attachment 4, because two attachments
        // before it were left out.
        attachments.invoke(DISPID_ATTACHMENTS_ITEM, InvokeKind::Method,
                           {Variant::fromI4(item.attachmentIndex)}, again);
        EXPECT_EQ(CRdoAttachment::GetFileName(again.toDispatch()), q(w.fileName));
    }
    for (const auto& item : list) {
        // Starting from 0 and demanding a strict increase also shows that each index is at least 1
        // and that none occurs twice.
        EXPECT_GT(item->attachmentIndex, previous) << "the list keeps the attachment order";
        previous = item->attachmentIndex;
    }
}

}  // namespace
