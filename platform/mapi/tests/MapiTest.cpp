/*
 * Exercises the MAPI layer through its public calls, from the profile table down to single
 * properties of a service. The calls form a chain: MAPIAdminProfiles gives the profile admin,
 * AdminServices the service admin, and that one the service table and, by uid, the profile
 * sections. Most tests write a profile with StoreFixture and enter the chain through services().
 * The thread running a test must be initialised first, which the test fixture does, and failures
 * ordered through the seams are cleared after it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/mapi/Mapi.h"

using namespace platform::mapi;
using platform::mailstore::Profile;
using platform::mailstore::testing::StoreFixture;

namespace {

// A null property gives an empty array, so the size check of 16 stops the test before anything is
// copied into a MAPIUID.
QByteArray uidBytes(const SPropValue* uid) { return uid ? uid->Value.bin : QByteArray(); }

class Mapi : public ::testing::Test {
protected:
    // Initialisation counts for the calling thread only, and this is the thread that runs the test
    // body. When the assertion fails, gtest skips the body.
    void SetUp() override { ASSERT_EQ(MAPIInitialize(), S_OK); }
    void TearDown() override {
        MAPIUninitialize();
        seams::Reset();
    }

    // Two personal-folder stores around a mailbox.
    static std::unique_ptr<StoreFixture> makeProfile() {
        auto out = std::make_unique<StoreFixture>(QList<platform::mailstore::testing::FixtureStore>{
            {.displayName = QStringLiteral("Personal Folders")},
            {.displayName = QStringLiteral("Mailbox - Dana"), .isDefault = false},
            {.displayName = QStringLiteral("Archive \u00e9t\u00e9"), .isDefault = false}});
        // The middle store becomes a mailbox by editing the saved profile: index 1 follows the
        // order of the list above. This is what gives it another provider library than its two
        // neighbours.
        auto profile = Profile::load(out->profilePath());
        profile->stores[1].personalFolders = false;
        profile->save(out->profilePath());
        return out;
    }

    // The profile admin is gone when this returns, so the service admin has to work without it.
    // EXPECT is used because ASSERT returns without a value and does not compile here.
    std::unique_ptr<MsgServiceAdmin> services() {
        std::unique_ptr<ProfileAdmin> profiles;
        EXPECT_EQ(MAPIAdminProfiles(0, profiles), S_OK);
        std::unique_ptr<MsgServiceAdmin> admin;
        EXPECT_EQ(profiles->AdminServices("Tavrin", {}, 0, 0, admin), S_OK);
        return admin;
    }
};

TEST_F(Mapi, TheProfileTableHoldsTheDefaultProfileByItsEightBitName) {
    auto fx = makeProfile();
    std::unique_ptr<ProfileAdmin> profiles;
    ASSERT_EQ(MAPIAdminProfiles(0, profiles), S_OK);
    std::unique_ptr<MapiTable> table;
    ASSERT_EQ(profiles->GetProfileTable(0, table), S_OK);
    std::unique_ptr<SRowSet> rows;
    // The properties of a row come in the order of the tags asked for: index 0 is the default
    // flag, index 1 the name.
    ASSERT_EQ(HrQueryAllRows(table.get(), {PR_DEFAULT_PROFILE, PR_DISPLAY_NAME_A}, rows), S_OK);
    ASSERT_EQ(rows->aRow.size(), 1u);
    EXPECT_TRUE(rows->aRow[0].lpProps[0].Value.b);
    EXPECT_EQ(rows->aRow[0].lpProps[1].Value.lpszA, QByteArray("Tavrin"));

    std::unique_ptr<MsgServiceAdmin> admin;
    EXPECT_EQ(profiles->AdminServices("Other", {}, 0, 0, admin), MAPI_E_NOT_FOUND);
    EXPECT_FALSE(admin);
}

// No StoreFixture is made here. The table call still succeeds and has no rows; the error comes
// only when a profile is asked for by name.
TEST_F(Mapi, WithoutAProfileFileThereIsNoProfile) {
    std::unique_ptr<ProfileAdmin> profiles;
    ASSERT_EQ(MAPIAdminProfiles(0, profiles), S_OK);
    std::unique_ptr<MapiTable> table;
    ASSERT_EQ(profiles->GetProfileTable(0, table), S_OK);
    EXPECT_TRUE(table->rows().empty());
    std::unique_ptr<MsgServiceAdmin> admin;
    EXPECT_EQ(profiles->AdminServices("Tavrin", {}, 0, 0, admin), MAPI_E_NOT_FOUND);
}

TEST_F(Mapi, EveryStoreIsAServiceWithItsEntryIdAsUidAndItsProviderLibrary) {
    auto fx = makeProfile();
    auto admin = services();
    ASSERT_TRUE(admin);
    std::unique_ptr<MapiTable> table;
    ASSERT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
    std::unique_ptr<SRowSet> rows;
    ASSERT_EQ(HrQueryAllRows(table.get(), {PR_SERVICE_UID}, rows), S_OK);
    ASSERT_EQ(rows->aRow.size(), 3u);

    struct Expected {
        const char* store;
        QString dll;
    };
    // In profile order, because row i of the table is compared with entry i.
    const Expected expected[] = {{"Personal Folders", PST_SERVICE_DLL},
                                 {"Mailbox - Dana", QStringLiteral("mailbox.dll")},
                                 {"Archive \u00e9t\u00e9", PST_SERVICE_DLL}};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromUtf8(expected[i].store);
        SCOPED_TRACE(name.toStdString());
        const QByteArray uid = uidBytes(PpropFindProp(rows->aRow[i].lpProps, PR_SERVICE_UID));
        // The fixture gives the entry id as hex text; its 32 digits become the 16 bytes of the
        // uid.
        EXPECT_EQ(uid, QByteArray::fromHex(fx->storeEntryId(name).toLatin1()));
        ASSERT_EQ(uid.size(), 16);
        MAPIUID key;
        std::copy(uid.begin(), uid.end(), key.ab);
        std::unique_ptr<ProfileSection> section;
        ASSERT_EQ(admin->OpenProfileSection(key, MAPI_MODIFY | MAPI_FORCE_ACCESS, section), S_OK);
        std::unique_ptr<SPropValue> value;
        ASSERT_EQ(HrGetOneProp(section.get(), PR_SERVICE_DLL_NAME_W, value), S_OK);
        EXPECT_EQ(value->Value.lpszW, expected[i].dll);
        ASSERT_EQ(HrGetOneProp(section.get(), PR_DISPLAY_NAME_W, value), S_OK);
        EXPECT_EQ(value->Value.lpszW, name);
        ASSERT_EQ(HrGetOneProp(section.get(), PR_DISPLAY_NAME_A, value), S_OK);
        EXPECT_EQ(value->Value.lpszA, name.toLatin1());
    }
    // A column a row does not have comes back as an error value.
    ASSERT_EQ(HrQueryAllRows(table.get(), {PR_DEFAULT_PROFILE}, rows), S_OK);
    // The query itself succeeds. The tag keeps its property id and only its type turns into
    // PT_ERROR, so a reader has to check the type before using the value.
    EXPECT_EQ(rows->aRow[0].lpProps[0].ulPropTag, CHANGE_PROP_TYPE(PR_DEFAULT_PROFILE, PT_ERROR));
}

// U+010C has no place in Windows-1252, so the 8-bit name is reported as not found instead of being
// given with a replacement character. The wide name of the same store stays readable.
TEST_F(Mapi, AnEightBitFormExistsOnlyForTextsWindows1252Holds) {
    StoreFixture fx({{.displayName = QStringLiteral("Sklad \u010cesky")}});
    auto admin = services();
    std::unique_ptr<MapiTable> table;
    ASSERT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
    std::unique_ptr<SRowSet> rows;
    ASSERT_EQ(HrQueryAllRows(table.get(), {PR_SERVICE_UID}, rows), S_OK);
    MAPIUID key;
    const QByteArray uid = rows->aRow[0].lpProps[0].Value.bin;
    std::copy(uid.begin(), uid.end(), key.ab);
    std::unique_ptr<ProfileSection> section;
    ASSERT_EQ(admin->OpenProfileSection(key, 0, section), S_OK);
    std::unique_ptr<SPropValue> value;
    EXPECT_EQ(HrGetOneProp(section.get(), PR_DISPLAY_NAME_A, value), MAPI_E_NOT_FOUND);
    EXPECT_EQ(HrGetOneProp(section.get(), PR_DISPLAY_NAME_W, value), S_OK);
}

TEST_F(Mapi, AStoreRemovedFromTheProfileIsNoLongerFound) {
    StoreFixture fx({{.displayName = QStringLiteral("Personal Folders")}});
    auto admin = services();
    const QByteArray uid =
        QByteArray::fromHex(fx.storeEntryId(QStringLiteral("Personal Folders")).toLatin1());
    MAPIUID key;
    std::copy(uid.begin(), uid.end(), key.ab);
    auto profile = Profile::load(fx.profilePath());
    // The admin was opened while the store still existed. Both calls below must therefore go by
    // the profile file as it is now, not by what it held when the admin was made.
    profile->stores.clear();
    ASSERT_TRUE(profile->save(fx.profilePath()));
    std::unique_ptr<ProfileSection> section;
    EXPECT_EQ(admin->OpenProfileSection(key, 0, section), MAPI_E_NOT_FOUND);
    EXPECT_EQ(admin->ConfigureMsgService(key, 0, SERVICE_UI_ALWAYS), MAPI_E_NOT_FOUND);
}

TEST_F(Mapi, EveryCallFailsWhenATestAsksAndThenWorksAgain) {
    StoreFixture fx({{.displayName = QStringLiteral("Personal Folders")}});
    std::unique_ptr<ProfileAdmin> profiles;
    std::unique_ptr<MsgServiceAdmin> admin;
    std::unique_ptr<MapiTable> table;
    std::unique_ptr<SRowSet> rows;
    std::unique_ptr<ProfileSection> section;
    std::unique_ptr<SPropValue> value;
    ASSERT_EQ(MAPIAdminProfiles(0, profiles), S_OK);
    ASSERT_EQ(profiles->AdminServices("Tavrin", {}, 0, 0, admin), S_OK);
    ASSERT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
    MAPIUID key;
    // Taken straight from the table without HrQueryAllRows, which relies on the uid being the
    // first property of a service row.
    const QByteArray uid = table->rows()[0].lpProps[0].Value.bin;
    std::copy(uid.begin(), uid.end(), key.ab);
    ASSERT_EQ(admin->OpenProfileSection(key, 0, section), S_OK);

    // The lambdas capture by reference, so each run replaces the shared objects.
    // ConfigureMsgService gets flags 0, which opens no window, so it returns without anyone
    // closing one.
    const std::pair<seams::Call, std::function<HRESULT()>> calls[] = {
        {seams::Call::MAPIInitialize, [] { return MAPIInitialize(); }},
        {seams::Call::MAPIAdminProfiles, [&] { return MAPIAdminProfiles(0, profiles); }},
        {seams::Call::GetProfileTable, [&] { return profiles->GetProfileTable(0, table); }},
        {seams::Call::HrQueryAllRows, [&] { return HrQueryAllRows(table.get(), {PR_SERVICE_UID}, rows); }},
        {seams::Call::AdminServices, [&] { return profiles->AdminServices("Tavrin", {}, 0, 0, admin); }},
        {seams::Call::GetMsgServiceTable, [&] { return admin->GetMsgServiceTable(0, table); }},
        {seams::Call::OpenProfileSection, [&] { return admin->OpenProfileSection(key, 0, section); }},
        {seams::Call::HrGetOneProp, [&] { return HrGetOneProp(section.get(), PR_DISPLAY_NAME_W, value); }},
        {seams::Call::ConfigureMsgService, [&] { return admin->ConfigureMsgService(key, 0, 0); }},
    };
    for (const auto& [call, run] : calls) {
        SCOPED_TRACE(int(call));
        // Lets one call pass and then fails one: the three runs below give S_OK, MAPI_E_NO_ACCESS
        // and S_OK again.
        seams::FailCall(call, MAPI_E_NO_ACCESS, 1, 1);
        EXPECT_EQ(run(), S_OK);
        // Each successful extra initialisation is paired with its own uninitialise, the refused
        // one is not. The one from SetUp stays in force for the calls that follow.
        if (call == seams::Call::MAPIInitialize) MAPIUninitialize();
        EXPECT_EQ(run(), MAPI_E_NO_ACCESS);
        // The first run left a table in the pointer; a failing call has to empty it rather than
        // leave the old one behind.
        if (call == seams::Call::GetProfileTable || call == seams::Call::GetMsgServiceTable) {
            EXPECT_FALSE(table);
        }
        EXPECT_EQ(run(), S_OK);
        if (call == seams::Call::MAPIInitialize) MAPIUninitialize();
        // Tables and admins were replaced by the calls; get the usable ones back.
        ASSERT_EQ(MAPIAdminProfiles(0, profiles), S_OK);
        // After GetProfileTable the table variable holds profiles, not services, so the whole
        // chain is fetched again. The ordered failure is used up by now and cannot hit these
        // calls.
        ASSERT_EQ(profiles->AdminServices("Tavrin", {}, 0, 0, admin), S_OK);
        ASSERT_EQ(admin->GetMsgServiceTable(0, table), S_OK);
        ASSERT_EQ(admin->OpenProfileSection(key, 0, section), S_OK);
    }
}

// SetUp initialised the test's own thread, which does not help this one. The result starts as
// S_OK, so the test cannot pass unless the call really ran, and it is read only after the join.
TEST_F(Mapi, AThreadThatDidNotInitialiseMapiIsRefused) {
    HRESULT hr = S_OK;
    std::thread other([&] {
        std::unique_ptr<ProfileAdmin> profiles;
        hr = MAPIAdminProfiles(0, profiles);
    });
    other.join();
    EXPECT_EQ(hr, MAPI_E_NOT_INITIALIZED);
}

}  // namespace
