/*
 * Checks how CMAPIEngine lists the personal-folder stores of the default profile and compacts one
 * of them, against a profile written to disk by the fixture. EnumeratePstStores fills a list of
 * store entries, and such an entry is what CompactStore later takes; it looks the store up again
 * by service key, so an entry can be out of date by then. Failing calls and altered properties are
 * injected through the seams, which are shared by the whole process. Each case therefore resets
 * them before setting its own.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "CompactStorage/MAPIEngine.h"
#include "platform/mailstore/testing/StoreFixture.h"
#include "platform/mapi/Mapi.h"

using namespace platform::mapi;
using platform::mailstore::Profile;
using platform::mailstore::testing::FixtureStore;
using platform::mailstore::testing::StoreFixture;

namespace {

// Two personal-folder stores with a mailbox between them, as the service table lists them.
class MAPIEngine : public ::testing::Test {
protected:
    // Only the first store is left as the default. Store 1, the mailbox, loses its
    // personal-folders mark in the saved profile; standing in the middle, it would leave a gap if
    // skipped rows were numbered.
    MAPIEngine()
        : fx({{.displayName = QStringLiteral("Personal Folders")},
              {.displayName = QStringLiteral("Mailbox - Dana"), .isDefault = false},
              {.displayName = QStringLiteral("Archive 2023"), .isDefault = false}}) {
        auto profile = Profile::load(fx.profilePath());
        profile->stores[1].personalFolders = false;
        profile->save(fx.profilePath());
    }
    // Drops an injected failure that was not used up, so that it cannot hit the next test.
    ~MAPIEngine() override { seams::Reset(); }

    // Lists with a new engine and returns the names, checking on the way what must hold for every
    // entry: it starts unselected and has the personal-folder library.
    QStringList listed() {
        CStoreList stores;
        CMAPIEngine engine;
        engine.EnumeratePstStores(stores);
        QStringList out;
        for (const auto& s : stores) {
            // The number of names gathered so far is the entry's position, so the indexes must run
            // 0, 1 without a gap for the mailbox.
            EXPECT_EQ(s->m_nIndex, out.size());
            EXPECT_EQ(s->m_nSelected, 0);
            EXPECT_EQ(s->m_strServiceLibrary, QStringLiteral("mspst.dll"));
            out.append(s->m_strDisplayName);
        }
        return out;
    }

    // Turns the fixture's hexadecimal entry id into bytes and formats them with the engine's own
    // function. Tests using it check which id the key is made from; the format has its own test.
    QString keyOf(const QString& store) const {
        const QByteArray id = QByteArray::fromHex(fx.storeEntryId(store).toLatin1());
        return CMAPIEngine::FormatServiceUid(reinterpret_cast<const std::uint8_t*>(id.constData()),
                                             int(id.size()));
    }

    StoreFixture fx;
};

// Fills the wide and the narrow member alike, so one helper serves tags of either string type.
SPropValue text(ULONG tag, const QString& value) {
    SPropValue v;
    v.ulPropTag = tag;
    v.Value.lpszW = value;
    v.Value.lpszA = value.toLatin1();
    return v;
}

// The numbers are joined without padding: 1, 200, 0 gives "1" + "200" + "0" = "12000". The bytes
// 12, 0, 0, 0 give the same text, so a key can be compared but not turned back into bytes.
TEST(ServiceKey, EachByteInDecimalWithoutSeparators) {
    const struct {
        std::vector<std::uint8_t> bytes;
        const char* key;
    } cases[] = {
        {{1, 200, 0}, "12000"},
        {{}, ""},
        {{255, 0, 7, 10}, "2550710"},
        {std::vector<std::uint8_t>(16, 0), "0000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMAPIEngine::FormatServiceUid(c.bytes.data(), int(c.bytes.size())), QLatin1String(c.key));
}

// "Archive 2023" is the third service but gets index 1, because only listed stores are counted.
TEST_F(MAPIEngine, ListsThePersonalFolderStoresInServiceTableOrderWithTheirKeys) {
    CStoreList stores;
    CMAPIEngine engine;
    engine.EnumeratePstStores(stores);
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_EQ(stores[0]->m_strDisplayName, QStringLiteral("Personal Folders"));
    EXPECT_EQ(stores[0]->m_nIndex, 0);
    EXPECT_EQ(stores[0]->m_strServiceKey, keyOf(QStringLiteral("Personal Folders")));
    EXPECT_EQ(stores[1]->m_strDisplayName, QStringLiteral("Archive 2023"));
    EXPECT_EQ(stores[1]->m_nIndex, 1);
    EXPECT_EQ(stores[1]->m_strServiceKey, keyOf(QStringLiteral("Archive 2023")));
}

// The library name is compared with regard to case, so capitals do not match. The remaining store
// must then have index 0, which listed() checks.
TEST_F(MAPIEngine, ASectionWhoseLibraryOrNameDoesNotQualifyIsSkippedAndTakesNoIndex) {
    const struct {
        const char* name;
        ULONG tag;
        const char* value;
    } cases[] = {
        {"library in capitals", PR_SERVICE_DLL_NAME_W, "MSPST.DLL"},
        {"empty display name", PR_DISPLAY_NAME_W, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seams::Reset();
        seams::SetSectionProperty(QStringLiteral("Personal Folders"), text(c.tag, QLatin1String(c.value)));
        // Set in the narrow form as well, so that the original value cannot be found under the
        // other string type.
        seams::SetSectionProperty(QStringLiteral("Personal Folders"),
                                  text(CHANGE_PROP_TYPE(c.tag, PT_STRING8), QLatin1String(c.value)));
        EXPECT_EQ(listed(), QStringList{QStringLiteral("Archive 2023")});
    }
}

// A missing profile gives an empty name and an empty list, not an error to handle.
TEST_F(MAPIEngine, WithoutADefaultProfileNothingIsListed) {
    ASSERT_TRUE(QFile::remove(fx.profilePath()));
    std::unique_ptr<ProfileAdmin> admin;
    CMAPIEngine engine;
    EXPECT_EQ(engine.GetDefaultProfileName(admin), QString());
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(MAPIEngine, TheDefaultProfileNameIsReadWithItsAdministration) {
    std::unique_ptr<ProfileAdmin> admin;
    CMAPIEngine engine;
    EXPECT_EQ(engine.GetDefaultProfileName(admin), QStringLiteral("Tavrin"));
    EXPECT_TRUE(admin);
}

// A failing call lists fewer stores: none before the table is read, the one row after.
TEST_F(MAPIEngine, EachFailingCallListsFewerStores) {
    const QStringList both = {QStringLiteral("Personal Folders"), QStringLiteral("Archive 2023")};
    const struct {
        seams::Call call;
        int skip;
        QStringList expected;
    } cases[] = {
        {seams::Call::MAPIAdminProfiles, 0, {}},
        {seams::Call::GetProfileTable, 0, {}},
        {seams::Call::HrQueryAllRows, 0, {}},
        {seams::Call::AdminServices, 0, {}},
        {seams::Call::GetMsgServiceTable, 0, {}},
        {seams::Call::HrQueryAllRows, 1, {}},
        {seams::Call::OpenProfileSection, 0, {QStringLiteral("Archive 2023")}},
        {seams::Call::OpenProfileSection, 2, {QStringLiteral("Personal Folders")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.call) << " after " << c.skip);
        seams::Reset();
        seams::FailCall(c.call, MAPI_E_CALL_FAILED, 1, c.skip);
        EXPECT_EQ(listed(), c.expected);
    }
    seams::Reset();
    // After the reset both stores are back, so a failure leaves nothing behind.
    EXPECT_EQ(listed(), both);
}

TEST_F(MAPIEngine, CompactStoreReportsWhatFailedAndOneWhenTheStoreIsNotThere) {
    CStoreList stores;
    CMAPIEngine engine;
    engine.EnumeratePstStores(stores);
    ASSERT_EQ(stores.size(), 2u);
    CStoreData& store = *stores[0];
    // Needed for every case below: an entry that is not selected is reported as not found, as
    // checked further down.
    store.m_nSelected = 1;

    const struct {
        seams::Call call;
        int skip;
        std::int32_t expected;
    } failures[] = {
        {seams::Call::MAPIAdminProfiles, 0, 1},  // no profile name: not found
        {seams::Call::AdminServices, 0, MAPI_E_NO_ACCESS},
        {seams::Call::GetMsgServiceTable, 0, MAPI_E_NO_ACCESS},
        {seams::Call::HrQueryAllRows, 1, MAPI_E_NO_ACCESS},
        {seams::Call::ConfigureMsgService, 0, MAPI_E_NO_ACCESS},
    };
    // A skip of 1 for HrQueryAllRows gets past the profile table, which is read for the default
    // name, and fails the service table. Errors after the name is known come back unchanged.
    for (const auto& f : failures) {
        SCOPED_TRACE(int(f.call));
        seams::Reset();
        seams::FailCall(f.call, MAPI_E_NO_ACCESS, 1, f.skip);
        EXPECT_EQ(engine.CompactStore(store), f.expected);
    }
    seams::Reset();

    CStoreData unknown = store;
    unknown.m_strServiceKey = QStringLiteral("12000");
    EXPECT_EQ(engine.CompactStore(unknown), 1);
    CStoreData notSelected = store;
    notSelected.m_nSelected = 0;
    EXPECT_EQ(engine.CompactStore(notSelected), 1);

    auto profile = Profile::load(fx.profilePath());
    // The entry was listed while this store existed; its key now matches no service, which gives 1
    // and not an error code.
    profile->stores.removeFirst();
    ASSERT_TRUE(profile->save(fx.profilePath()));
    EXPECT_EQ(engine.CompactStore(store), 1);
}

}  // namespace
