/*
 * Checks logon, logoff and the initial state of COrbanelOutlookFile, and the string getters of
 * CRdoDispatch, against scripted fake COM objects. Logon creates its session by program id, so the
 * tests register a factory under kProgId and then inspect the fake it handed out; the logoff tests
 * also put fakes straight into the session member. Registrations outlive a single test, so both
 * fixtures that use kProgId unregister it in TearDown.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "FakeSession.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "common/outlook/RdoDispatch.h"
#include "platform/redemption/RdoDispIds.h"
#include "platform/win/Folders.h"

using platform::com::ComError;
using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

const QString kProgId = QStringLiteral("Redemption.RDOSession");
// The tail of each logon failure text; the reason comes in front of it, as in "Logon failed.
// Please make sure ...".
const QString kHint = QStringLiteral(". Please make sure Outlook is installed and configured properly.");

class SessionTest : public ::testing::Test {
protected:
    // The registered factory captures this fixture, so it must be gone before the fixture is
    // destroyed.
    void TearDown() override { platform::com::unregisterClass(kProgId); }

    // Registers a session class whose every creation is a new logged-on fake session.
    void registerSessions() {
        platform::com::registerClass(kProgId, [this] {
            auto session = fake::make();
            // One flag per session, shared by the three handlers below: logon sets it, logoff
            // clears it and the property reads it. The handlers hold the flag and not the session,
            // so they do not keep the session alive.
            auto loggedOn = std::make_shared<bool>(false);
            session->on(DISPID_SESSION_LOGON, InvokeKind::Method, [loggedOn](const std::vector<Variant>&) {
                *loggedOn = true;
                return Variant();
            });
            session->on(DISPID_SESSION_LOGGEDON, InvokeKind::PropertyGet,
                        [loggedOn](const std::vector<Variant>&) { return Variant::fromBool(*loggedOn); });
            session->on(DISPID_SESSION_LOGOFF, InvokeKind::Method, [loggedOn](const std::vector<Variant>&) {
                *loggedOn = false;
                return Variant();
            });
            created.push_back(session);
            return session;
        });
    }

    // Sessions in order of creation. These are owning references: a fake stays readable after the
    // object under test has dropped it, and a test that checks its release must first remove it
    // here.
    std::vector<std::shared_ptr<fake::Object>> created;
};

struct LogonFailure {
    const char* name;
    // Runs at the start of the test body and brings the class registry into the state the row
    // needs.
    std::function<void()> setUp;
    QString expected;
};
void PrintTo(const LogonFailure& c, std::ostream* os) { *os << c.name; }

// Separate from SessionTest because each row registers its own factory, or none at all.
class LogonFailureTest : public ::testing::TestWithParam<LogonFailure> {
protected:
    void TearDown() override { platform::com::unregisterClass(kProgId); }
};

TEST_P(LogonFailureTest, GivesOneLineReasonAndNoSession) {
    GetParam().setUp();
    COrbanelOutlookFile outlook;
    QString error;
    EXPECT_FALSE(outlook.Logon(error));
    EXPECT_EQ(error, GetParam().expected);
    EXPECT_TRUE(error.endsWith(kHint));
    // Windows system messages often end in a line break, which would split the text between the
    // reason and the hint.
    EXPECT_FALSE(error.contains(QLatin1Char('\r')) || error.contains(QLatin1Char('\n')));
    EXPECT_TRUE(outlook.session.isNull());
}

// A ComError raised during creation supplies its own message as the reason. Any other exception,
// or a factory that returns null, gives "CreateDispatch Failed", and a raising logon call gives
// "Logon failed" without its error code. The first row registers nothing and so needs kProgId to
// be unregistered when it starts.
INSTANTIATE_TEST_SUITE_P(
    Outlook, LogonFailureTest,
    ::testing::Values(LogonFailure{"ClassNotRegistered", [] {},
                                   QStringLiteral("Class not registered") + kHint},
                      LogonFailure{"CreationReportsFailure",
                                   [] {
                                       platform::com::registerClass(
                                           kProgId, []() -> std::shared_ptr<platform::com::Dispatch> {
                                               throw ComError(platform::com::E_NOINTERFACE);
                                           });
                                   },
                                   QStringLiteral("No such interface supported") + kHint},
                      LogonFailure{"CreationRaises",
                                   [] {
                                       platform::com::registerClass(
                                           kProgId, []() -> std::shared_ptr<platform::com::Dispatch> {
                                               throw std::runtime_error("broken factory");
                                           });
                                   },
                                   QStringLiteral("CreateDispatch Failed") + kHint},
                      LogonFailure{"CreationGivesNoObject",
                                   [] {
                                       // Creation succeeds formally here but yields a null object,
                                       // which must count as a failure before a logon is tried on
                                       // it.
                                       platform::com::registerClass(kProgId, [] {
                                           return std::shared_ptr<platform::com::Dispatch>();
                                       });
                                   },
                                   QStringLiteral("CreateDispatch Failed") + kHint},
                      LogonFailure{"LogonCallRaises",
                                   [] {
                                       // The object is created properly and only its logon method
                                       // raises, so this row also shows that a session which could
                                       // not log on is not kept.
                                       platform::com::registerClass(kProgId, [] {
                                           auto session = fake::make();
                                           session->fail(DISPID_SESSION_LOGON, InvokeKind::Method,
                                                         platform::com::MAPI_E_NOT_FOUND);
                                           return session;
                                       });
                                   },
                                   QStringLiteral("Logon failed") + kHint}),
    [](const ::testing::TestParamInfo<LogonFailure>& info) { return std::string(info.param.name); });

// The preset text shows that a successful logon leaves the caller's error string untouched.
TEST_F(SessionTest, LogonPassesOmittedProfileArgumentsAndKeepsTheErrorText) {
    registerSessions();
    COrbanelOutlookFile outlook;
    QString error = QStringLiteral("kept");
    ASSERT_TRUE(outlook.Logon(error));
    EXPECT_EQ(error, QStringLiteral("kept"));
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(outlook.session.get(), created[0].get());
    ASSERT_EQ(created[0]->callCount(DISPID_SESSION_LOGON, InvokeKind::Method), 1);
    // Taking the front entry also requires logon to be the first call made on the new session.
    const auto& args = created[0]->calls().front().args;
    ASSERT_EQ(args.size(), 6u);
    // The first four arguments must be passed as omitted, which differs from passing empty
    // strings; 0 and 1 follow as integers.
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(args[i].isOmitted()) << i;
    EXPECT_EQ(args[4], Variant::fromI4(0));
    EXPECT_EQ(args[5], Variant::fromI4(1));
}

TEST_F(SessionTest, SecondLogonReplacesAndReleasesTheSession) {
    registerSessions();
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    std::weak_ptr<fake::Object> first = created[0];
    ASSERT_TRUE(outlook.Logon(error));
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(outlook.session.get(), created[1].get());
    // The fixture's own reference has to go first, or the weak pointer could not expire even if
    // Logon released the old session correctly.
    created.erase(created.begin());
    EXPECT_TRUE(first.expired()) << "the forgotten session leaks";
}

// The first call already meets a null session, so neither call may try to use it.
TEST_F(SessionTest, LogoffWithoutLogonDoesNothing) {
    COrbanelOutlookFile outlook;
    outlook.Logoff();
    outlook.Logoff();
    EXPECT_TRUE(outlook.session.isNull());
}

TEST_F(SessionTest, LogoffLogsOffOnlyALoggedOnSessionAndForgetsIt) {
    registerSessions();
    COrbanelOutlookFile outlook;
    QString error;
    ASSERT_TRUE(outlook.Logon(error));
    outlook.Logoff();
    EXPECT_EQ(created[0]->callCount(DISPID_SESSION_LOGOFF, InvokeKind::Method), 1);
    EXPECT_TRUE(outlook.session.isNull());

    // Second half: a session that reports itself as logged off is dropped without a logoff call.
    // It is assigned directly because the fakes from registerSessions turn logged on during Logon.
    auto loggedOff = fake::make();
    loggedOff->get(DISPID_SESSION_LOGGEDON, Variant::fromBool(false));
    outlook.session = fake::ref(loggedOff);
    outlook.Logoff();
    EXPECT_EQ(loggedOff->callCount(DISPID_SESSION_LOGOFF, InvokeKind::Method), 0);
    EXPECT_TRUE(outlook.session.isNull());
}

// Logoff has two points of failure, the query of the logged-on state and the logoff call itself.
// Each is made to raise in turn, and the session must be forgotten both times.
TEST_F(SessionTest, LogoffSwallowsFailuresOfTheSession) {
    COrbanelOutlookFile outlook;
    auto broken = fake::make();
    broken->fail(DISPID_SESSION_LOGGEDON, InvokeKind::PropertyGet);
    outlook.session = fake::ref(broken);
    EXPECT_NO_THROW(outlook.Logoff());
    EXPECT_TRUE(outlook.session.isNull());

    auto failingLogoff = fake::make();
    failingLogoff->get(DISPID_SESSION_LOGGEDON, Variant::fromBool(true))
        .fail(DISPID_SESSION_LOGOFF, InvokeKind::Method);
    outlook.session = fake::ref(failingLogoff);
    EXPECT_NO_THROW(outlook.Logoff());
    EXPECT_TRUE(outlook.session.isNull());
}

// Going out of scope releases the session but sends no logoff, so code that wants one has to call
// Logoff itself. The fake survives the block through created, which lets its calls be counted
// afterwards.
TEST_F(SessionTest, DestructionDoesNotLogOff) {
    registerSessions();
    {
        COrbanelOutlookFile outlook;
        QString error;
        ASSERT_TRUE(outlook.Logon(error));
    }
    EXPECT_EQ(created[0]->callCount(DISPID_SESSION_LOGOFF, InvokeKind::Method), 0);
}

TEST(OutlookFile, StartsEmptyWithATemporaryFolderEndingInASlash) {
    COrbanelOutlookFile outlook;
    EXPECT_TRUE(outlook.session.isNull());
    EXPECT_TRUE(outlook.currentStore.isNull());
    EXPECT_TRUE(outlook.currentFolder.isNull());
    EXPECT_TRUE(outlook.stampsSeen.isEmpty());
    EXPECT_TRUE(outlook.currentFolderPath.isEmpty());
    EXPECT_TRUE(outlook.currentStoreStamp.isEmpty());
    EXPECT_EQ(outlook.tempFolder, platform::win::GetTempPath());
    EXPECT_TRUE(outlook.tempFolder.endsWith(QLatin1Char('/')));
    // Exactly one slash at the end, so a file name can be appended as it is.
    EXPECT_FALSE(outlook.tempFolder.endsWith(QStringLiteral("//")));
}

struct Getter {
    const char* name;
    // A plain function pointer, which works because the getters are static members taking the
    // object to read from.
    QString (*read)(const platform::com::DispatchRef&);
    platform::com::DISPID id;
};
void PrintTo(const Getter& c, std::ostream* os) { *os << c.name; }

class GetterTest : public ::testing::TestWithParam<Getter> {};

// One object serves three checks in a fixed order: the successful read is counted before the
// failing read is set up on the same identifier. The getters do not catch errors, so a ComError
// reaches the caller, which has to handle it.
TEST_P(GetterTest, ReadsItsOwnIdentifierAndRaisesUnguarded) {
    auto object = fake::make();
    object->getText(GetParam().id, QStringLiteral("value"));
    EXPECT_EQ(GetParam().read(fake::ref(object)), QStringLiteral("value"));
    EXPECT_EQ(object->callCount(GetParam().id, InvokeKind::PropertyGet), 1);
    // A null reference gives an empty string and does not raise.
    EXPECT_EQ(GetParam().read(platform::com::DispatchRef()), QString());
    object->fail(GetParam().id, InvokeKind::PropertyGet);
    EXPECT_THROW(GetParam().read(fake::ref(object)), ComError);
}

// Each row ties a getter to the identifier it must read; the numbers in the getter names are no
// guide to which property that is.
INSTANTIATE_TEST_SUITE_P(
    Outlook, GetterTest,
    ::testing::Values(Getter{"GetString0", &CRdoDispatch::GetString0, DISPID_FOLDER_NAME},
                      Getter{"GetString7", &CRdoDispatch::GetString7, DISPID_FOLDER_DEFAULTMESSAGECLASS},
                      Getter{"GetString9", &CRdoDispatch::GetString9, DISPID_FOLDER_ENTRYID},
                      Getter{"GetString10", &CRdoDispatch::GetString10, DISPID_STORE_NAME},
                      Getter{"GetString12", &CRdoDispatch::GetString12, DISPID_FOLDER_STOREID},
                      Getter{"GetFolderPath", &CRdoDispatch::GetFolderPath, DISPID_FOLDER_FOLDERPATH}),
    [](const ::testing::TestParamInfo<Getter>& info) { return std::string(info.param.name); });

}  // namespace
