/*
 * Pins down how automation dates and variants convert. A table of dates is checked in both
 * directions, from calendar parts to the double and from the tabled double back, so an error in
 * one direction cannot cancel out one in the other. The variant tests go through the factories and
 * the throwing readers, and ask changeType itself where a refused conversion has to show as
 * nullopt.
 */
#include <gtest/gtest.h>

#include "platform/com/Com.h"

using namespace platform::com;

namespace {

struct DateCase {
    const char* name;
    int y, mo, d, h, mi, s;
    double value;
};

class AutomationDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(AutomationDate, ConvertsBothWaysExactlyToTheSecond) {
    const DateCase& c = GetParam();
    const OleDateTime fromParts(c.y, c.mo, c.d, c.h, c.mi, c.s);
    ASSERT_TRUE(fromParts.isValid());
    // 1e-9 days is under 0.1 ms, far less than the 1.16e-5 days of one second.
    EXPECT_NEAR(fromParts.value(), c.value, 1e-9);
    const QDateTime back = OleDateTime(c.value).toDateTime();
    EXPECT_EQ(back, QDateTime(QDate(c.y, c.mo, c.d), QTime(c.h, c.mi, c.s)));
}

// Before the epoch the fraction still runs forward from midnight: 06:00 on day -1 is -1 - 0.25 =
// -1.25, not -0.75. Noon on 1900-01-01 is two and a half days after the epoch, 2.5.
INSTANTIATE_TEST_SUITE_P(
    Table, AutomationDate,
    ::testing::Values(DateCase{"Epoch", 1899, 12, 30, 0, 0, 0, 0.0},
                      DateCase{"Noon", 1900, 1, 1, 12, 0, 0, 2.5},
                      DateCase{"BeforeEpochFractionCountsForward", 1899, 12, 29, 6, 0, 0, -1.25},
                      DateCase{"Modern", 2024, 2, 29, 23, 59, 59, 45351.0 + 86399.0 / 86400.0},
                      DateCase{"LastSecondOfRange", 9999, 12, 31, 23, 59, 59, 2958465.0 + 86399.0 / 86400.0},
                      DateCase{"FirstDayOfRange", 100, 1, 1, 0, 0, 0, -657434.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AutomationDate, EverySecondOfADayRoundTrips) {
    // Steps of 7 give 12343 samples and, as 7 and 60 share no factor, reach each second of the
    // minute.
    for (int second = 0; second < 86400; second += 7) {
        const QTime t = QTime(0, 0).addSecs(second);
        const OleDateTime d(2031, 7, 14, t.hour(), t.minute(), t.second());
        EXPECT_EQ(OleDateTime(d.value()).toDateTime().time(), t) << second;
    }
}

TEST(AutomationDate, StatusKeepsValidInvalidAndNull) {
    EXPECT_EQ(OleDateTime(2023, 2, 30).status(), OleDateTime::Invalid);
    // Year 99 is just below the range, and 1e9 is far above its last day, 2958465.
    EXPECT_EQ(OleDateTime(99, 12, 31).status(), OleDateTime::Invalid);
    EXPECT_EQ(OleDateTime(1e9).status(), OleDateTime::Invalid);
    EXPECT_EQ(OleDateTime::null().status(), OleDateTime::Null);
    EXPECT_FALSE(OleDateTime::null().toDateTime().isValid());
    EXPECT_EQ(Variant::fromDate(OleDateTime::null()).type(), VarType::Null);
    EXPECT_EQ(Variant::null().toDate().status(), OleDateTime::Null);
}

TEST(AutomationDate, OrdersByPointInTimeAcrossTheEpoch) {
    // The raw values are -1.25 and -1.75, so comparing them directly would give the wrong order.
    EXPECT_TRUE(OleDateTime(1899, 12, 29, 6) < OleDateTime(1899, 12, 29, 18));
    EXPECT_TRUE(OleDateTime(1899, 12, 29, 18) < OleDateTime(1899, 12, 30, 1));
}

TEST(Variant, BoolIsMinusOneAndConvertsToNumbers) {
    EXPECT_EQ(Variant::fromBool(true).rawInt(), -1);
    EXPECT_EQ(Variant::fromBool(true).toI4(), -1);
    EXPECT_EQ(Variant::fromBool(false).toI4(), 0);
    EXPECT_TRUE(Variant::fromI4(7).toBool());
    EXPECT_FALSE(Variant::fromI4(0).toBool());
    EXPECT_EQ(Variant::fromBool(true).toString(), QStringLiteral("-1"));
}

TEST(Variant, I2SignExtendsIntoI4) {
    EXPECT_EQ(Variant::fromI2(-2).toI4(), -2);
    // 0x8000 as I2 is -32768, the lowest value the kind holds; 40000 is past the top, 32767.
    EXPECT_EQ(Variant::fromI2(std::int16_t(0x8000)).toI4(), -32768);
    EXPECT_EQ(Variant::fromI4(-32768).toI2(), -32768);
    EXPECT_THROW(Variant::fromI4(40000).toI2(), ComError);
}

TEST(Variant, ChangeTypeFollowsTheSystemRules) {
    EXPECT_EQ(Variant().toString(), QString());
    EXPECT_EQ(Variant().toI4(), 0);
    EXPECT_FALSE(Variant::null().changeType(VarType::BStr).has_value());
    EXPECT_THROW(Variant::null().toString(), ComError);
    EXPECT_EQ(Variant::fromString(QStringLiteral(" 42 ")).toI4(), 42);
    EXPECT_THROW(Variant::fromString(QStringLiteral("4x")).toI4(), ComError);
    EXPECT_EQ(Variant::fromR8(2.5).toI4(), 2);  // half to even
    EXPECT_EQ(Variant::fromR8(3.5).toI4(), 4);
    EXPECT_EQ(Variant::fromI4(12).toString(), QStringLiteral("12"));
    EXPECT_FALSE(Variant::fromBytes("ab").changeType(VarType::BStr).has_value());
    // 4294967295 exceeds I4's 2147483647 and is refused, not wrapped to -1.
    EXPECT_EQ(Variant::fromUI4(0xFFFFFFFFu).changeType(VarType::I4), std::nullopt);
    EXPECT_TRUE(Variant::omitted().isOmitted());
}

TEST(Variant, ByRefReadsTheCallersVariant) {
    Variant target = Variant::fromBool(false);
    // const covers the reference only; the target can still be written through it.
    const Variant ref = Variant::byRef(&target);
    *ref.byRefTarget() = Variant::fromBool(true);
    EXPECT_TRUE(target.toBool());
    EXPECT_TRUE(ref.toBool());
}

}  // namespace
