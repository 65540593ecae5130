#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <functional>

#include "platform/com/Com.h"
#include "platform/mailstore/Submission.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/outlook/Application.h"

namespace com = platform::com;
namespace mailstore = platform::mailstore;
using namespace platform::mailstore::testing;
using com::DispatchRef;
using com::Variant;

namespace {

const QString Inbox = QStringLiteral("Personal Folders\\Inbox");
const QString Outbox = QStringLiteral("Personal Folders\\Outbox");
const QString Sent = QStringLiteral("Personal Folders\\Sent Items");
constexpr int kItemSend = 0xF002, kSubject = 0x37;

// Records each ItemSend: the Cancel it was given and the item's subject; may act on the event.
class SendSink : public com::Dispatch {
public:
    Variant invoke(com::DISPID id, com::InvokeKind, const std::vector<Variant>& args) override {
        if (id != kItemSend || args.size() != 2) {
            ++others;
            return {};
        }
        Variant* cancel = args[0].byRefTarget();
        cancels.push_back(cancel ? cancel->toBool() : true);
        QString subject;
        args[1].toDispatch().getProperty(kSubject, subject);
        subjects.append(subject);
        if (act) act(*cancel, args[1].toDispatch());
        return {};
    }
    std::vector<bool> cancels;
    QStringList subjects;
    int others = 0;
    std::function<void(Variant& cancel, const DispatchRef& item)> act;
};

class OutboxServerTest : public ::testing::Test {
protected:
    OutboxServerTest()
        : fx({FixtureStore{
              .folders = {
                  FixtureFolder{.path = QStringLiteral("Inbox"),
                                .messages = {FixtureMessage{.subject = QStringLiteral("FW: plans")},
                                             FixtureMessage{.subject = QStringLiteral("Second")}}},
                  FixtureFolder{.path = QStringLiteral("Outbox"),
                                .messages = {FixtureMessage{.subject = QStringLiteral("Not ours")}}},
              }}}) {}

    void submit(int inboxIndex) { mailstore::SubmitCopy(*fx.message(Inbox, inboxIndex), *fx.folder(Outbox)); }

    // The application as the watcher makes it, with the sink advised at once.
    DispatchRef start() {
        DispatchRef app;
        EXPECT_TRUE(com::CreateDispatch(QString::fromLatin1(platform::outlook::ApplicationProgId), app));
        app.get()
            ->findConnectionPoint(QString::fromLatin1(platform::outlook::ApplicationEventsIid))
            ->advise(DispatchRef(sink));
        return app;
    }
    int count(const QString& folder) const {
        return fx.folder(folder) ? int(fx.folder(folder)->messageNames().size()) : 0;
    }

    StoreFixture fx;
    std::shared_ptr<SendSink> sink = std::make_shared<SendSink>();
};

TEST_F(OutboxServerTest, SubmittedMailIsRaisedOnceThenMovedReadToANewSentItems) {
    submit(0);
    ASSERT_EQ(fx.folder(Sent), nullptr);
    sink->act = [](Variant&, const DispatchRef& item) {
        item.putProperty(kSubject, Variant::fromString(QStringLiteral("FW: plans (restored)")));
        item.call(0xF048, com::InvokeKind::Method);
    };
    const DispatchRef app = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(Sent) == 1; }, 10000));
    EXPECT_EQ(sink->subjects, QStringList{QStringLiteral("FW: plans")});
    EXPECT_EQ(sink->cancels, std::vector<bool>{false});
    const auto sent = fx.message(Sent, 0);
    EXPECT_FALSE(sent->unread());
    EXPECT_EQ(sent->subject(), QStringLiteral("FW: plans (restored)"));
    // Mail there without the submit record is never touched.
    ASSERT_EQ(count(Outbox), 1);
    EXPECT_EQ(fx.message(Outbox, 0)->subject(), QStringLiteral("Not ours"));
    EXPECT_FALSE(mailstore::IsSubmitted(*fx.folder(Outbox), fx.message(Outbox, 0)->uniqueName()));
    // A file arriving later is served by the watch, and the first one is not raised again.
    submit(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(Sent) == 2; }, 10000));
    EXPECT_EQ(sink->subjects, (QStringList{QStringLiteral("FW: plans"), QStringLiteral("Second")}));
}

TEST_F(OutboxServerTest, ACancelledSendStaysInTheOutboxAndIsNotRaisedAgain) {
    sink->act = [](Variant& cancel, const DispatchRef&) { cancel = Variant::fromBool(true); };
    submit(0);
    const DispatchRef app = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink->subjects.size() == 1; }, 10000));
    submit(1);  // a later arrival makes the server look again
    ASSERT_TRUE(QTest::qWaitFor([&] { return sink->subjects.size() == 2; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink->subjects, (QStringList{QStringLiteral("FW: plans"), QStringLiteral("Second")}));
    EXPECT_EQ(count(Outbox), 3);
    EXPECT_EQ(count(Sent), 0);
}

// One process serves at a time; an event that never ended (no server while the mail waited)
// is raised by the next server that starts.
TEST_F(OutboxServerTest, OnlyTheFirstApplicationServesAndTheNextStartRaisesWhatWaits) {
    auto second = std::make_shared<SendSink>();
    {
        const DispatchRef first = start();
        DispatchRef other;
        ASSERT_TRUE(com::CreateDispatch(QString::fromLatin1(platform::outlook::ApplicationProgId), other));
        other.get()
            ->findConnectionPoint(QString::fromLatin1(platform::outlook::ApplicationEventsIid))
            ->advise(DispatchRef(second));
        sink->act = [](Variant&, const DispatchRef&) {
            throw com::ComError(com::E_FAIL, QStringLiteral("died"), {});
        };
        submit(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return count(Sent) == 1; }, 10000));
        EXPECT_TRUE(second->subjects.isEmpty());
    }
    // Mail submitted while nobody serves waits for the next start.
    submit(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(count(Sent), 1);
    sink = std::make_shared<SendSink>();
    const DispatchRef again = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(Sent) == 2; }, 10000));
    EXPECT_EQ(sink->subjects, QStringList{QStringLiteral("Second")});
}

// The watcher may let go of the application inside the event (it is closing): the mail stays
// submitted for the next start.
TEST_F(OutboxServerTest, AnApplicationEndedInsideTheEventLeavesTheMailForTheNextStart) {
    DispatchRef app;
    sink->act = [&](Variant&, const DispatchRef&) { app.release(); };
    submit(0);
    app = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.isNull(); }, 10000));
    EXPECT_EQ(count(Outbox), 2);
    EXPECT_EQ(count(Sent), 0);
    sink = std::make_shared<SendSink>();
    const DispatchRef again = start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(Sent) == 1; }, 10000));
    EXPECT_EQ(sink->subjects, QStringList{QStringLiteral("FW: plans")});
}

}  // namespace
