/*
 * Creates the mail application object by its ProgID, first over a fixture profile and then with no
 * readable one. The first test follows an event from the connection point to a sink; the second
 * puts the default profile path into two unusable states and expects the same failure code from
 * both. What lies at that path decides whether creation succeeds, so each test arranges it before
 * calling CreateDispatch.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/com/Com.h"
#include "platform/mailstore/Profile.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/outlook/Application.h"

namespace com = platform::com;
using platform::mailstore::Profile;
using platform::mailstore::testing::StoreFixture;

namespace {

const QString kProgId = QString::fromLatin1(platform::outlook::ApplicationProgId);
const QString kEvents = QString::fromLatin1(platform::outlook::ApplicationEventsIid);

// Keeps just the id and argument count of each event, so delivery can be checked without relying
// on the values.
class EventSink : public com::Dispatch {
public:
    com::Variant invoke(com::DISPID id, com::InvokeKind, const std::vector<com::Variant>& args) override {
        events.push_back({id, args.size()});
        return {};
    }
    std::vector<std::pair<com::DISPID, std::size_t>> events;
};

TEST(OutlookApplication, OverAReadableProfileItOffersItsApplicationEvents) {
    StoreFixture fx({{.displayName = QStringLiteral("Personal Folders")}});
    com::DispatchRef app;
    com::HRESULT code = com::E_FAIL;
    ASSERT_TRUE(com::CreateDispatch(kProgId, app, &code));
    EXPECT_EQ(code, com::S_OK);
    ASSERT_FALSE(app.isNull());

    EXPECT_EQ(app.queryInterface(QString::fromLatin1(platform::outlook::ConnectionPointContainerIid)), app);
    EXPECT_EQ(app.get()->findConnectionPoint(QStringLiteral("{00020400-0000-0000-C000-000000000046}")),
              nullptr);
    // The interface id is matched whatever its letter case, and both spellings must give the same
    // object.
    com::ConnectionPoint* events = app.get()->findConnectionPoint(kEvents.toLower());
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events, app.get()->findConnectionPoint(kEvents));

    auto sink = std::make_shared<EventSink>();
    const std::uint32_t cookie = events->advise(com::DispatchRef(sink));
    EXPECT_NE(cookie, 0u);
    events->fire(0xF002, {com::Variant::fromDispatch({}), com::Variant::fromBool(false)});
    ASSERT_EQ(sink->events.size(), 1u);
    EXPECT_EQ(sink->events[0].first, 0xF002);
    EXPECT_EQ(sink->events[0].second, 2u);

    EXPECT_THROW(app.call(1, com::InvokeKind::PropertyGet), com::ComError);
}

// Without a readable profile there is no client: creation fails as for a client not installed.
TEST(OutlookApplication, WithoutAReadableProfileCreationFailsAsNotInstalled) {
    const QString path = Profile::defaultPath();
    for (bool asFolder : {false, true}) {
        SCOPED_TRACE(asFolder ? "profile is a folder" : "no profile");
        QFile::remove(path);
        QDir().rmdir(path);
        if (asFolder) {
            ASSERT_TRUE(QDir().mkpath(path));
        }
        com::DispatchRef app;
        // Starts as success, so the check below passes only if the failed creation wrote its own
        // code.
        com::HRESULT code = com::S_OK;
        EXPECT_FALSE(com::CreateDispatch(kProgId, app, &code));
        EXPECT_TRUE(app.isNull());
        EXPECT_EQ(code, com::REGDB_E_CLASSNOTREG);
        EXPECT_EQ(com::errorMessage(code), QStringLiteral("Class not registered\r\n"));
    }
    // Otherwise the folder made by the second pass would stay at the profile path for later tests.
    QDir().rmdir(path);
}

}  // namespace
