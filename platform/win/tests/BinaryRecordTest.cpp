/*
 * Round trips and refusals of BinaryWriter and BinaryReader. A record carries no field sizes or
 * type marks, so a reader must ask for the same fields in the same order and supply each string
 * length itself. Each test builds bytes with the writer or by hand, then checks the values, the
 * size, or that the reader refuses.
 */
#include <gtest/gtest.h>

#include "platform/win/BinaryRecord.h"

using namespace platform::win;

namespace {

TEST(BinaryRecord, WritesLittleEndianAndReadsBack) {
    BinaryWriter w;
    w.writeI32(-2);
    w.writeU8(0xAB);
    const SYSTEMTIME t = SYSTEMTIME::fromDateTime(QDateTime(QDate(2026, 12, 18), QTime(19, 5, 7, 250)));
    w.writeSystemTime(t);
    // Three UTF-16 units and a terminating zero make 8 bytes, and the length passed to
    // readString(4, s) below counts that zero.
    w.writeString(QStringLiteral("Ä\u20ACx"));
    ASSERT_TRUE(w.writeFixedString(QStringLiteral("ab"), 4));
    EXPECT_EQ(w.data().left(5), QByteArray("\xFE\xFF\xFF\xFF\xAB", 5));
    EXPECT_EQ(w.data().size(), 4 + 1 + 16 + 8 + 8);

    BinaryReader r(w.data());
    std::int32_t i = 0;
    std::uint8_t b = 0;
    SYSTEMTIME back;
    QString s, f;
    ASSERT_TRUE(r.readI32(i));
    ASSERT_TRUE(r.readU8(b));
    ASSERT_TRUE(r.readSystemTime(back));
    ASSERT_TRUE(r.readString(4, s));
    ASSERT_TRUE(r.readFixedString(4, f));
    EXPECT_EQ(i, -2);
    EXPECT_EQ(b, 0xAB);
    EXPECT_EQ(back, t);
    EXPECT_EQ(back.wDayOfWeek, 5);  // a Friday
    EXPECT_EQ(s, QStringLiteral("Ä\u20ACx"));
    EXPECT_EQ(f, QStringLiteral("ab"));
    EXPECT_TRUE(r.atEnd());
}

TEST(BinaryRecord, LengthsBeyondTheBytesOrBelowOneAreRejected) {
    BinaryWriter w;
    w.writeString(QStringLiteral("abc"));
    const QByteArray data = w.data();
    // "abc" is stored as 4 units or 8 bytes, so length 5 would need 10 bytes and fails. INT32_MAX
    // catches a length whose doubling would overflow.
    struct Case {
        std::int32_t length;
        bool ok;
    } cases[] = {{4, true}, {5, false}, {0, false}, {-1, false}, {INT32_MAX, false}, {INT32_MIN, false}};
    for (const Case& c : cases) {
        BinaryReader r(data);
        QString s = QStringLiteral("untouched");
        EXPECT_EQ(r.readString(c.length, s), c.ok) << c.length;
        if (!c.ok) {
            EXPECT_EQ(s, QStringLiteral("untouched"));
            EXPECT_TRUE(r.failed());
            std::int32_t v;
            EXPECT_FALSE(r.readI32(v)) << "a failed reader stays failed";
        }
    }
}

TEST(BinaryRecord, TruncatedRecordsFailAtEveryCut) {
    BinaryWriter w;
    w.writeI32(7);
    w.writeSystemTime(SYSTEMTIME::fromDateTime(QDateTime::currentDateTime()));
    w.writeString(QStringLiteral("name"));
    const QByteArray full = w.data();
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        const QByteArray part = full.left(cut);
        BinaryReader r(part);
        std::int32_t v;
        SYSTEMTIME t;
        QString s;
        // The chain stops at the first failed read. The whole record is 4 + 16 + 10 = 30 bytes, so
        // each cut from 0 to 29 leaves some field short.
        const bool ok = r.readI32(v) && r.readSystemTime(t) && r.readString(5, s);
        EXPECT_FALSE(ok) << cut;
    }
}

TEST(BinaryRecord, FixedFieldsNeedTheirZeroWithinTheWidth) {
    BinaryWriter w;
    // Four characters and their zero need five units, and the refusal must not leave part of the
    // field behind.
    EXPECT_FALSE(w.writeFixedString(QStringLiteral("abcd"), 4));
    EXPECT_TRUE(w.data().isEmpty());
    QByteArray noZero;
    // Each pair is one little-endian 'x', so the four units fill the width and leave no room for a
    // zero.
    for (int i = 0; i < 4; ++i) noZero.append("x\0", 2);
    BinaryReader r(noZero);
    QString s;
    EXPECT_FALSE(r.readFixedString(4, s));
    BinaryReader shortField(QByteArray("x\0", 2));
    EXPECT_FALSE(shortField.readFixedString(4, s));
}

}  // namespace
