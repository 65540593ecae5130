#include <QFile>
#include <QTemporaryDir>

#include "platform/mailstore/StoreMessageSource.h"
#include "platform/redemption/tests/RdoTestSupport.h"

using namespace rdotest;
using namespace platform::mailstore::testing;
namespace com = platform::com;
namespace mailstore = platform::mailstore;

namespace {
const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
// The identifiers are repeated here because SafePostItem.cpp keeps its constants in an unnamed
// namespace.
constexpr int kItem = 0xBADBAE, kAttachments = 0xF815, kAdd = 101, kDisplayName = 0x3001, kFields = 4;
// Property tags: the upper 16 bits are the property, the lower 16 its type, so 0x3707001F is
// property 0x3707 with type 0x001F, a Unicode string.
constexpr int LongFileName = 0x3707001F, ContentId = 0x3712001F;

// Stands for the mail client's item: offers its store message, answers nothing else.
class OfferingItem : public com::Dispatch, public mailstore::StoreMessageSource {
public:
    explicit OfferingItem(std::shared_ptr<mailstore::Message> message) : m_message(std::move(message)) {}
    // Throws for every member, so a test fails if the wrapper drives the item by dispatch
    // identifier instead of using the offered message.
    com::Variant invoke(com::DISPID, com::InvokeKind, const std::vector<com::Variant>&) override {
        throw com::ComError(com::DISP_E_MEMBERNOTFOUND, QStringLiteral("none"), QString());
    }
    std::shared_ptr<com::Dispatch> queryInterface(const QString& iid) override {
        // Answers with the same object as a Dispatch, from which the wrapper casts across to
        // StoreMessageSource. shared_from_this() requires that the item is owned by a shared
        // pointer, as SetUp makes it.
        return iid == QLatin1String(mailstore::StoreMessageSourceIid) ? shared_from_this() : nullptr;
    }
    std::shared_ptr<mailstore::Message> storeMessage() const override { return m_message; }

private:
    std::shared_ptr<mailstore::Message> m_message;
};

class SafePostItemTest : public ::testing::Test {
protected:
    // One message with one attachment, which is why the tests count 1 before an add and 2 after
    // it.
    SafePostItemTest()
        : fx({FixtureStore{
              .folders = {FixtureFolder{
                  .path = QStringLiteral("Inbox"),
                  .messages = {FixtureMessage{.attachments = {{.fileName = QStringLiteral("a.txt")}}}}}}}}) {}
    void SetUp() override {
        // The test keeps the very object the item offers, so it can see unsaved changes and do the
        // owner's save itself.
        message = fx.message(Inbox, 0);
        item = com::DispatchRef(std::make_shared<OfferingItem>(message));
        ASSERT_TRUE(com::CreateDispatch(QStringLiteral("Redemption.SafePostItem"), safe));
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        // The file is closed when this local is destroyed on return, so its bytes are written out
        // before Add reads them.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Members are destroyed in reverse order, so the wrapper, item and message are released before
    // the temporary folder and the store fixture.
    StoreFixture fx;
    QTemporaryDir dir;
    std::shared_ptr<mailstore::Message> message;
    DispatchRef item;
    DispatchRef safe;
};

TEST_F(SafePostItemTest, AddedFileIsCopiedIntoTheItemsOwnMessageAndNamed) {
    put(safe, kItem, {Variant::fromDispatch(item)});
    const DispatchRef attachments = get(safe, kAttachments).toDispatch();
    // The length is given because the text holds a zero byte, at which a constructor without a
    // length would stop. The text has 17 characters, and the literal's own closing zero makes 18.
    const QByteArray bytes("original \x00\x01 bytes", 18);
    const QString path = writeFile(QStringLiteral("report-copy.pdf"), bytes);
    const DispatchRef added =
        call(attachments, kAdd, {str(path), i4(1), i4(1), str(QStringLiteral("report.pdf"))}).toDispatch();
    // The bytes are in the message now: the file may go before the save.
    ASSERT_TRUE(QFile::remove(path));
    put(added, kDisplayName, {str(QStringLiteral("report.pdf"))});
    put(added, kFields, {i4(LongFileName), str(QStringLiteral("report.pdf"))});
    put(added, kFields, {i4(ContentId), str(QStringLiteral("part1@example"))});

    // Nothing reaches the disk until the item's owner saves the same message object.
    EXPECT_EQ(fx.message(Inbox, 0)->attachmentCount(), 1);
    ASSERT_EQ(message->attachmentCount(), 2);
    message->save();

    const auto saved = fx.message(Inbox, 0);
    ASSERT_EQ(saved->attachmentCount(), 2);
    // Index 0 is the fixture's a.txt; the added file comes after it.
    const auto attachment = saved->attachment(1);
    // Compares the whole content, so a copy cut off at the zero byte would be noticed.
    EXPECT_EQ(attachment->contents(), bytes);
    EXPECT_EQ(attachment->fileName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(attachment->displayName(), QStringLiteral("report.pdf"));
    EXPECT_EQ(attachment->contentId(), QStringLiteral("part1@example"));
    EXPECT_EQ(attachment->type(), mailstore::ByValue);
    // The view returned by Add still answers after the save.
    EXPECT_EQ(get(added, kDisplayName).toString(), QStringLiteral("report.pdf"));
}

TEST_F(SafePostItemTest, RefusalsRaiseAndLeaveTheMessageAsItWas) {
    // Nothing wrapped yet.
    EXPECT_NE(raised([&] { get(safe, kAttachments); }), 0);
    // An object that offers no store message (a session) is refused.
    const DispatchRef session = logon();
    // The two refusals take different paths: the session is an object but offers no message
    // source, while the string already fails the type check.
    EXPECT_EQ(raised([&] { put(safe, kItem, {Variant::fromDispatch(session)}); }), com::E_INVALIDARG);
    EXPECT_EQ(raised([&] { put(safe, kItem, {str(QStringLiteral("not an object"))}); }), com::E_INVALIDARG);

    put(safe, kItem, {Variant::fromDispatch(item)});
    const DispatchRef attachments = get(safe, kAttachments).toDispatch();
    // This file exists, so in the last case only the type 4 can be the reason for the refusal.
    const QString present = writeFile(QStringLiteral("b.txt"), "b");
    struct Case {
        const char* what;
        QString path;
        int type;
    } cases[] = {
        {"a missing file", dir.filePath(QStringLiteral("gone.txt")), 1},
        {"no path", QString(), 1},
        {"a link instead of the file", present, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NE(raised([&] {
                      call(attachments, kAdd, {str(c.path), i4(c.type), i4(1), str(QStringLiteral("x"))});
                  }),
                  0);
        // Checked after each case: a refusal must come before any change, so neither the count nor
        // the dirty flag may move.
        EXPECT_EQ(message->attachmentCount(), 1);
        EXPECT_FALSE(message->isDirty());
    }
}

}  // namespace
