/*
 * Drives GetStoreStamp with fake stores that count their writes and saves. The tests build a
 * store, in some cases make one of its calls fail, ask for the stamp, and compare the returned
 * text, the store's own copy and the counters. The list stampsSeen is the state that links calls
 * on one COrbanelOutlookFile: a stamp already in it makes the next store carrying the same text
 * get a new one. A test that stands for a new listing therefore has to clear the list first.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "FakeSession.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/redemption/RdoDispIds.h"

using platform::com::InvokeKind;
using platform::com::Variant;
using namespace platform::redemption;

namespace {

// Takes only upper-case hex digits in braces: 32 digits, 4 hyphens and 2 braces, 38 characters in
// all. A lower-case stamp fails here, although GetStoreStamp accepts one already stored.
bool isRegistryGuid(const QString& text) {
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return form.match(text).hasMatch();
}

// Holds the letters A to D on purpose: with digits alone, toLower() would give the same text and
// the letter-case test would prove nothing.
const QString kStamp = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}");

TEST(StoreStamp, FreshStoreGetsAStampWrittenOnceAndKeptAfterwards) {
    auto store = fake::makeStore();
    COrbanelOutlookFile outlook;
    const QString stamp = outlook.GetStoreStamp(fake::ref(store->object));
    EXPECT_TRUE(isRegistryGuid(stamp)) << stamp.toStdString();
    EXPECT_EQ(store->stamp, stamp);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(store->saves, 1);
    EXPECT_EQ(outlook.stampsSeen, QStringList{stamp});

    // Asked by the public-strings name every time.
    const auto& ask = store->object->calls().front();
    ASSERT_EQ(ask.args.size(), 2u);
    EXPECT_EQ(ask.args[0], Variant::fromString(QStringLiteral("{00020329-0000-0000-C000-000000000046}")));
    EXPECT_EQ(ask.args[1], Variant::fromString(QStringLiteral("WOLPPstId")));

    outlook.stampsSeen.clear();  // the next listing
    // With the list cleared, the stored stamp is read back and not taken for a duplicate, so both
    // counters stay at 1.
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(store->object)), stamp);
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(store->saves, 1);
}

// The order of the calls decides which store changes: the one asked first keeps the shared stamp,
// and the later one is rewritten.
TEST(StoreStamp, DuplicateInOneListingIsRenewedOnTheSecondStoreOnly) {
    auto first = fake::makeStore(kStamp);
    auto second = fake::makeStore(kStamp);
    COrbanelOutlookFile outlook;
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(first->object)), kStamp);
    const QString renewed = outlook.GetStoreStamp(fake::ref(second->object));
    EXPECT_TRUE(isRegistryGuid(renewed));
    EXPECT_NE(renewed, kStamp);
    EXPECT_EQ(second->stamp, renewed);
    EXPECT_EQ(first->writes, 0);
    EXPECT_EQ(second->writes, 1);
    EXPECT_EQ(outlook.stampsSeen, (QStringList{kStamp, renewed}));

    outlook.stampsSeen.clear();
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(first->object)), kStamp);
    // The renewed stamp was written into the second store, so the two now differ and a further
    // listing settles without a write; the count of 1 is still the one from the first round.
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(second->object)), renewed);
    EXPECT_EQ(second->writes, 1);
}

TEST(StoreStamp, ComparisonIsExactAboutLetterCase) {
    auto upper = fake::makeStore(kStamp);
    auto lower = fake::makeStore(kStamp.toLower());
    COrbanelOutlookFile outlook;
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(upper->object)), kStamp);
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(lower->object)), kStamp.toLower());
    EXPECT_EQ(lower->writes, 0);
    EXPECT_TRUE(outlook.IsKnownStoreStamp(kStamp));
    // The first 37 characters lack only the closing brace, which shows that a prefix is not enough
    // for a match.
    EXPECT_FALSE(outlook.IsKnownStoreStamp(kStamp.left(37)));
}

TEST(StoreStamp, ValueThatIsNotTextCountsAsMissing) {
    auto store = fake::makeStore();
    // Replaces the answer to the Fields read with a number, while the write path of the fake goes
    // on counting.
    store->object->get(DISPID_STORE_FIELDS, Variant::fromI4(42));
    COrbanelOutlookFile outlook;
    EXPECT_TRUE(isRegistryGuid(outlook.GetStoreStamp(fake::ref(store->object))));
    EXPECT_EQ(store->writes, 1);
}

struct Unreachable {
    const char* name;
    platform::com::DISPID id;
    InvokeKind kind;
};
void PrintTo(const Unreachable& c, std::ostream* os) { *os << c.name; }

class StoreStampUnreachable : public ::testing::TestWithParam<Unreachable> {};

// A read that raises differs from a value that is merely missing: no stamp is made up, and the
// empty result is not recorded in stampsSeen.
TEST_P(StoreStampUnreachable, GivesAnEmptyStampAndWritesNothing) {
    auto store = fake::makeStore();
    store->object->fail(GetParam().id, GetParam().kind);
    COrbanelOutlookFile outlook;
    EXPECT_EQ(outlook.GetStoreStamp(fake::ref(store->object)), QString());
    EXPECT_EQ(store->writes, 0);
    EXPECT_EQ(store->saves, 0);
    EXPECT_TRUE(outlook.stampsSeen.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Outlook, StoreStampUnreachable,
                         ::testing::Values(Unreachable{"TagLookupRaises", 2, InvokeKind::Method},
                                           Unreachable{"ValueReadRaises", 3, InvokeKind::PropertyGet}),
                         [](const ::testing::TestParamInfo<Unreachable>& info) {
                             // The text becomes part of the test's name, so case names may hold
                             // only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(StoreStamp, FailedWriteStillHandsOutAndRecordsTheNewStamp) {
    auto store = fake::makeStore();
    // Only the put is broken. The read before it still works and finds no stamp, which is what
    // leads to the write.
    store->object->fail(DISPID_STORE_FIELDS, InvokeKind::PropertyPut);
    COrbanelOutlookFile outlook;
    const QString stamp = outlook.GetStoreStamp(fake::ref(store->object));
    EXPECT_TRUE(isRegistryGuid(stamp));
    EXPECT_EQ(store->saves, 1) << "the save runs after a failed write";
    EXPECT_TRUE(outlook.IsKnownStoreStamp(stamp));

    auto unsaved = fake::makeStore();
    unsaved->object->fail(DISPID_STORE_SAVE, InvokeKind::Method);
    // The same outlook object is used again, so its list grows to two entries, one from each
    // store.
    const QString second = outlook.GetStoreStamp(fake::ref(unsaved->object));
    EXPECT_TRUE(isRegistryGuid(second));
    EXPECT_NE(second, stamp);
    EXPECT_EQ(outlook.stampsSeen.size(), 2);
}

}  // namespace
