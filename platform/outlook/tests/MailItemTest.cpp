/*
 * Drives a mail item and its attachments by numeric member ids, as an add-in would, over a fixture
 * store with one Outbox message. The item, the attachments object and the tests all work on one
 * shared message, so a change made through any of them shows in the others at once. The store
 * changes only when the item's save is called. Tests therefore fetch the message afresh from the
 * fixture to see what was saved, and look at the shared one to see what is pending.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/com/Com.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/outlook/MailItem.h"

namespace com = platform::com;
namespace outlook = platform::outlook;
using namespace platform::mailstore::testing;
using com::DispatchRef;
using com::InvokeKind;
using com::Variant;

namespace {

const QString Outbox = QStringLiteral("Personal Folders\\Outbox");
constexpr int kAttachments = 0xF815, kSubject = 0x37, kSave = 0xF048, kCount = 0x50, kItem = 0x51,
              kRemove = 0x54, kFields = 3, kSaveAsFile = 0x68, kDelete = 0x69, kDisplayName = 0x3001,
              kFileName = 0x3704, kType = 0x3705, kPathName = 0x3708;

// Takes the result through an out parameter and leaves it empty if the member gives none. A
// refused call surfaces as a ComError, which the tests below rely on.
Variant get(const DispatchRef& o, int id, std::vector<Variant> args = {}) {
    Variant out;
    o.invoke(id, InvokeKind::PropertyGet, args, out);
    return out;
}
Variant call(const DispatchRef& o, int id, std::vector<Variant> args = {}) {
    Variant out;
    o.invoke(id, InvokeKind::Method, args, out);
    return out;
}
// The index counts from 1, unlike the zero-based attachment() of the store's message.
DispatchRef attachmentAt(const DispatchRef& attachments, int index) {
    return call(attachments, kItem, {Variant::fromI4(index)}).toDispatch();
}

class MailItemTest : public ::testing::Test {
protected:
    // The order of the four attachments matters, as tests address them by position: 1 is plain
    // data, 2 a forged link, 3 an embedded message and 4 a recorded link.
    MailItemTest()
        : fx({FixtureStore{.folders = {FixtureFolder{
                               .path = QStringLiteral("Outbox"),
                               .messages = {FixtureMessage{
                                   .subject = QStringLiteral("FW: plans"),
                                   .attachments = {
                                       {.fileName = QStringLiteral("notes.txt"), .data = "the notes"},
                                       {.kind = FixtureAttachment::Forged,
                                        .fileName = QStringLiteral("evil.txt"),
                                        .linkPath = QStringLiteral("/etc/passwd")},
                                       {.kind = FixtureAttachment::Embedded},
                                       {.kind = FixtureAttachment::Link,
                                        .fileName = QStringLiteral("plan.pdf"),
                                        .linkPath = QStringLiteral("/saved/plan.pdf"),
                                        .displayName = QStringLiteral("plan.pdf <Zip File Name>")},
                                   }}}}}}}) {}
    // The item wraps the very message kept in the fixture, so a test can set properties or read
    // the dirty state behind the item's back.
    void SetUp() override {
        message = fx.message(Outbox, 0);
        item = outlook::MailItemFor(message);
        attachments = get(item, kAttachments).toDispatch();
    }

    StoreFixture fx;
    std::shared_ptr<platform::mailstore::Message> message;
    DispatchRef item;
    DispatchRef attachments;
};

// Rows follow the fixture's order. The forged attachment was given a link path, yet must answer as
// a by-value one with an empty path; only the recorded link may reveal where it points.
TEST_F(MailItemTest, AttachmentsAnswerTypeNamesAndPathOnlyForRecordedLinks) {
    ASSERT_EQ(get(attachments, kCount).toI4(), 4);
    struct Row {
        int type;
        QString fileName;
        QString displayName;
        QString pathName;
    };
    const Row rows[] = {
        {outlook::olByValue, QStringLiteral("notes.txt"), QStringLiteral("notes.txt"), QString()},
        // Looks like a detached part, but the store never recorded it: an ordinary attachment.
        {outlook::olByValue, QStringLiteral("evil.txt"), QStringLiteral("evil.txt"), QString()},
        {outlook::olEmbeddeditem, QString(), QString(), QString()},
        {outlook::olByReference, QStringLiteral("plan.pdf"), QStringLiteral("plan.pdf <Zip File Name>"),
         QStringLiteral("/saved/plan.pdf")},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const DispatchRef a = attachmentAt(attachments, i + 1);
        EXPECT_EQ(get(a, kType).toI4(), rows[i].type);
        EXPECT_EQ(get(a, kPathName).toString(), rows[i].pathName);
        // The names of an embedded message are not asked for, so the empty ones in its row are
        // never compared.
        if (rows[i].type == outlook::olEmbeddeditem) continue;
        EXPECT_EQ(get(a, kFileName).toString(), rows[i].fileName);
        EXPECT_EQ(get(a, kDisplayName).toString(), rows[i].displayName);
    }
    // With four attachments the valid indexes are 1 to 4, so 0 and 5 are the nearest values
    // outside on each side.
    for (int bad : {0, 5})
        EXPECT_THROW(call(attachments, kItem, {Variant::fromI4(bad)}), com::ComError) << bad;
    EXPECT_THROW(call(attachments, kItem, {Variant::fromString(QStringLiteral("one"))}), com::ComError);
}

// The property is set on the store's attachment and read back through the item's object by its
// tag. The second attachment never had it set and must answer empty, not fail.
TEST_F(MailItemTest, TheSuitesRecordOfAnAttachmentIsReadByTagAndForgedHeadersAreNot) {
    constexpr std::uint32_t kMark = 0x6100001F;
    message->attachment(0)->setProperty(kMark, QStringLiteral("recorded"));
    // The tag travels as a signed 32-bit integer; 0x6100001F is below 0x80000000, so the cast
    // keeps its value.
    EXPECT_EQ(get(attachmentAt(attachments, 1), kFields, {Variant::fromI4(std::int32_t(kMark))}).toString(),
              QStringLiteral("recorded"));
    EXPECT_TRUE(get(attachmentAt(attachments, 2), kFields, {Variant::fromI4(std::int32_t(kMark))}).isEmpty());
}

TEST_F(MailItemTest, SaveAsFileWritesTheBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.txt"));
    call(attachmentAt(attachments, 1), kSaveAsFile, {Variant::fromString(path)});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("the notes"));
}

// Delete through an attachment object taken before other removals still removes that one.
TEST_F(MailItemTest, RemovalByIndexAndDeleteOfAnEarlierTakenObjectAreSavedByTheItem) {
    // Traced by position: the link is taken as number 4, then removing number 2 moves it to 3.
    // Deleting through the object must still remove plan.pdf, which a remembered index of 4 could
    // not do. Notes.txt and the embedded message remain.
    const DispatchRef link = attachmentAt(attachments, 4);
    call(attachments, kRemove, {Variant::fromI4(2)});
    call(link, kDelete);
    EXPECT_THROW(call(link, kDelete), com::ComError);
    // Two attachments are left, so 3 is now out of range although it was valid at the start.
    EXPECT_THROW(call(attachments, kRemove, {Variant::fromI4(3)}), com::ComError);
    // Nothing on disk until the item is saved.
    EXPECT_EQ(fx.message(Outbox, 0)->attachmentCount(), 4);
    call(item, kSave);
    const auto saved = fx.message(Outbox, 0);
    ASSERT_EQ(saved->attachmentCount(), 2);
    EXPECT_EQ(saved->attachment(0)->fileName(), QStringLiteral("notes.txt"));
    EXPECT_EQ(saved->attachment(1)->type(), platform::mailstore::EmbeddedMessage);
}

// Writing back an equal subject must not mark the message dirty; a different one is pending until
// the save.
TEST_F(MailItemTest, SubjectWrittenBackUnchangedLeavesTheMessageUntouched) {
    const QString subject = get(item, kSubject).toString();
    EXPECT_EQ(subject, QStringLiteral("FW: plans"));
    item.putProperty(kSubject, Variant::fromString(subject));
    EXPECT_FALSE(message->isDirty());
    item.putProperty(kSubject, Variant::fromString(QStringLiteral("FW: new plans")));
    call(item, kSave);
    // The mail's own header, which other mail programs read.
    EXPECT_EQ(fx.message(Outbox, 0)->subject(), QStringLiteral("FW: new plans"));
    // A new item over a freshly fetched message shows that the subject comes from the store and
    // not from the first item's state.
    EXPECT_EQ(get(outlook::MailItemFor(fx.message(Outbox, 0)), kSubject).toString(),
              QStringLiteral("FW: new plans"));
}

// The session library's safe post item works on the message the item offers; the item's save
// writes what it added.
TEST_F(MailItemTest, SafePostItemAddsToTheSameMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.pdf"));
    {
        // The inner scope closes the file, which flushes its bytes to disk before the path is
        // handed over to be attached.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-original");
    }
    DispatchRef safe;
    ASSERT_TRUE(com::CreateDispatch(QStringLiteral("Redemption.SafePostItem"), safe));
    safe.putProperty(0xBADBAE, Variant::fromDispatch(item));
    const DispatchRef added = call(get(safe, 0xF815).toDispatch(), 101,
                                   {Variant::fromString(path), Variant::fromI4(1), Variant::fromI4(1),
                                    Variant::fromString(QStringLiteral("plan.pdf"))})
                                  .toDispatch();
    ASSERT_FALSE(added.isNull());
    // The safe item is released before the count and the save, so the new attachment has to live
    // in the shared message and not in the helper object. The count goes from 4 to 5, and the
    // addition is found at zero-based index 4 after saving.
    safe.release();
    EXPECT_EQ(get(attachments, kCount).toI4(), 5);
    call(item, kSave);
    const auto saved = fx.message(Outbox, 0);
    ASSERT_EQ(saved->attachmentCount(), 5);
    EXPECT_EQ(saved->attachment(4)->contents(), QByteArray("%PDF-original"));
}

}  // namespace
