/*
 * Pins the byte layout of the zip archiver's add and extract records and the limits of their
 * fields. Texts are written into fixed-size fields of little-endian 16-bit units, each ended by a
 * zero, then checked at their offsets or read back. Overlong texts, short records and fields
 * without a zero must be refused.
 */
#include <gtest/gtest.h>

#include <QtEndian>

#include "common/control/ZipRequest.h"

namespace {

// Reads up to the zero unit with no bound of its own, so it may be used only on a record that was
// written successfully.
QString fieldAt(const QByteArray& b, int byteOffset) {
    QString s;
    for (int i = byteOffset; qFromLittleEndian<quint16>(b.constData() + i) != 0; i += 2)
        s.append(QChar(qFromLittleEndian<quint16>(b.constData() + i)));
    return s;
}

TEST(ZipRequest, AddRecordHasItsFieldsAtTheirOffsets) {
    // The euro sign needs more than one byte, so a writer that kept only the low bytes would fail
    // here.
    const ST_ZIP_ADD_REQUEST r{QStringLiteral("/target"),  QStringLiteral("zip"),
                               QStringLiteral("/tmp/src"), QStringLiteral(u"entry€.txt"),
                               QStringLiteral("pw"),       QStringLiteral("tok"),
                               QStringLiteral("%03d")};
    QByteArray b;
    ASSERT_TRUE(WriteZipAddRequest(r, b));
    // Seven fields of 255 units of 2 bytes: 7 * 510 = 3570. The entry name, at index 3, therefore
    // starts at 3 * 510 = 1530.
    ASSERT_EQ(b.size(), 3570);
    const int offsets[] = {0, 510, 1020, 1530, 2040, 2550, 3060};
    const QString texts[] = {r.szTargetFolder, r.szZipName,  r.szSourceFile,  r.szEntryName,
                             r.szPassword,     r.szZipToken, r.szNumberFormat};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(fieldAt(b, offsets[i]), texts[i]) << i;
    ST_ZIP_ADD_REQUEST back;
    ASSERT_TRUE(ReadZipAddRequest(b, back));
    EXPECT_EQ(back.szEntryName, r.szEntryName);
    EXPECT_EQ(back.szNumberFormat, r.szNumberFormat);
}

TEST(ZipRequest, ExtractRecordHasItsFieldsAtTheirOffsets) {
    const ST_ZIP_EXTRACT_REQUEST r{QStringLiteral("/tmp/"), QStringLiteral("/t/a.zip"),
                                   QStringLiteral("a.txt")};
    QByteArray b;
    ASSERT_TRUE(WriteZipExtractRequest(r, b));
    // Extract fields are longer, 260 units or 520 bytes, so three of them make 1560.
    ASSERT_EQ(b.size(), 1560);
    EXPECT_EQ(fieldAt(b, 0), r.szTargetFolder);
    EXPECT_EQ(fieldAt(b, 520), r.szZipPath);
    EXPECT_EQ(fieldAt(b, 1040), r.szEntryName);
}

TEST(ZipRequest, LongestTextsFitAndLongerOnesAreRefused) {
    ST_ZIP_ADD_REQUEST add;
    // 254 characters and the zero fill the 255 units exactly; the one added below leaves no room
    // for the zero.
    add.szEntryName = QString(254, QLatin1Char('a'));
    QByteArray b;
    ASSERT_TRUE(WriteZipAddRequest(add, b));
    ST_ZIP_ADD_REQUEST back;
    ASSERT_TRUE(ReadZipAddRequest(b, back));
    EXPECT_EQ(back.szEntryName, add.szEntryName);
    add.szEntryName += QLatin1Char('a');
    // A refused write must leave the caller's buffer as it was.
    QByteArray untouched("x");
    EXPECT_FALSE(WriteZipAddRequest(add, untouched));
    EXPECT_EQ(untouched, QByteArray("x"));

    ST_ZIP_EXTRACT_REQUEST ex;
    // The same limit for the longer field: 259 characters and the zero make 260 units.
    ex.szZipPath = QString(259, QLatin1Char('z'));
    EXPECT_TRUE(WriteZipExtractRequest(ex, b));
    ex.szZipPath += QLatin1Char('z');
    EXPECT_FALSE(WriteZipExtractRequest(ex, b));
}

TEST(ZipRequest, ShortRecordsAndFieldsWithoutTheirZeroAreRefused) {
    QByteArray add;
    ASSERT_TRUE(WriteZipAddRequest(ST_ZIP_ADD_REQUEST{}, add));
    ST_ZIP_ADD_REQUEST r;
    EXPECT_TRUE(ReadZipAddRequest(add, r));
    // One byte less than the full 3570.
    EXPECT_FALSE(ReadZipAddRequest(add.left(3569), r));
    EXPECT_TRUE(ReadZipAddRequest(add + QByteArray(10, 'x'), r)) << "bytes beyond the record are ignored";
    for (int field = 0; field < 7; ++field) {
        QByteArray full = add;
        // Fills all 255 units of one field, for field 2 the bytes 1020 to 1529. The zeros at the
        // start of the next field must not count as its end.
        for (int i = 0; i < 255; ++i) qToLittleEndian<quint16>(u'a', full.data() + field * 510 + i * 2);
        EXPECT_FALSE(ReadZipAddRequest(full, r)) << field;
    }

    QByteArray ex;
    ASSERT_TRUE(WriteZipExtractRequest(ST_ZIP_EXTRACT_REQUEST{}, ex));
    ST_ZIP_EXTRACT_REQUEST e;
    EXPECT_FALSE(ReadZipExtractRequest(ex.left(1559), e));
    for (int field = 0; field < 3; ++field) {
        QByteArray full = ex;
        for (int i = 0; i < 260; ++i) qToLittleEndian<quint16>(u'b', full.data() + field * 520 + i * 2);
        EXPECT_FALSE(ReadZipExtractRequest(full, e)) << field;
    }
}

}  // namespace
