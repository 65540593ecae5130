/*
 * Pins down the byte layout of the add request and the two decisions around it, without a window
 * or a file. The record tests write a request and read it back field by field, or check that an
 * oversized value is refused. The others cover which attachments skip compression and how the
 * stored names are worked out from the archiver's reply.
 */
#include <gtest/gtest.h>

#include "common/control/ZipRequest.h"
#include "common/engine/ZipSaving.h"
#include "platform/win/BinaryRecord.h"

namespace {

TEST(ZipAddRequestRecord, SevenFixedFieldsAtTheirOffsets) {
    ST_ZIP_ADD_REQUEST request;
    request.szTargetFolder = QStringLiteral("/home/u/Target");
    request.szZipName = QStringLiteral("Ann Lee");
    request.szSourceFile = QStringLiteral("/tmp/x/report.pdf");
    request.szEntryName = QStringLiteral("report.pdf");
    request.szPassword = QStringLiteral("p\u00e4ss");
    request.szZipToken = QStringLiteral("###");
    request.szNumberFormat = QStringLiteral("%02d");
    QByteArray bytes;
    ASSERT_TRUE(WriteZipAddRequest(request, bytes));
    ASSERT_EQ(bytes.size(), 3570);
    const QString expected[] = {request.szTargetFolder, request.szZipName,  request.szSourceFile,
                                request.szEntryName,    request.szPassword, request.szZipToken,
                                request.szNumberFormat};
    // Field n starts at byte n * 510, so the entry name, field 3, starts at 1530. The order of the
    // expected array is therefore the order in the record, and moving a field would break the
    // exchange with the archiver.
    for (int field = 0; field < 7; ++field) {
        const QByteArray slice = bytes.mid(field * 510, 510);
        platform::win::BinaryReader reader(slice);
        QString text;
        ASSERT_TRUE(reader.readFixedString(255, text)) << field;
        EXPECT_EQ(text, expected[field]) << field;
    }
}

// A field holds 255 units including the closing zero, so 254 is the longest value that fits.
TEST(ZipAddRequestRecord, AValueThatDoesNotFitIsRefusedNotCut) {
    struct Case {
        int field;
        QString value;
        bool fits;
    };
    const Case cases[] = {
        {0, QString(254, QLatin1Char('a')), true},
        {0, QString(255, QLatin1Char('a')), false},
        {2, QString(300, QLatin1Char('s')), false},
        {4, QString(254, QChar(0x00e9)), true},
        {6, QString(), true},
    };
    for (const Case& c : cases) {
        ST_ZIP_ADD_REQUEST request;
        // Listed in record order, so a case's field number selects the same field as in the layout
        // test.
        QString* fields[] = {&request.szTargetFolder, &request.szZipName,  &request.szSourceFile,
                             &request.szEntryName,    &request.szPassword, &request.szZipToken,
                             &request.szNumberFormat};
        *fields[c.field] = c.value;
        // The marker shows that a refused write leaves the output as it was, with no partial
        // record in it.
        QByteArray bytes("untouched");
        EXPECT_EQ(WriteZipAddRequest(request, bytes), c.fits) << c.field << " " << c.value.size();
        if (!c.fits) {
            EXPECT_EQ(bytes, QByteArray("untouched"));
        }
    }
}

TEST(ZipSaving, ExcludedTypesAndSmallFilesAreSavedPlainly) {
    ST_ARCHIVE_PAGE archive;
    archive.compress = 1;
    archive.minSizeKb = 5;
    struct Case {
        const char* excluded;
        int minSizeKb;
        const char* fileName;
        std::int32_t size;
        bool plain;
    };
    // Types match without regard to case, and a file called just "zip" has no such extension.
    // Sizes count in whole rounded units: 4608 bytes are 4.5 KB and pass a minimum of 5, and
    // 1572864 bytes are 1.5 MB and pass as 2 MB, or 2048 KB, but not 2049. Below 1024 bytes
    // nothing is rounded up, so 1023 fails a minimum of 1. A minimum of 0 lets even an empty file
    // through.
    const Case cases[] = {
        {"<*.zip><*.rar>", 0, "archive.zip", 1 << 20, true},
        {"<*.zip><*.rar>", 0, "archive.ZIP", 1 << 20, true},
        {"<*.zip><*.rar>", 0, "report.pdf", 1 << 20, false},
        {"<*.zip>", 0, "zip", 1 << 20, false},
        {"", 5, "a.pdf", 4607, true},
        {"", 5, "a.pdf", 4608, false},
        {"", 5, "a.pdf", 1024, true},
        {"", 1, "a.pdf", 1024, false},
        {"", 1, "a.pdf", 1023, true},
        {"", 0, "a.pdf", 0, false},
        {"", 2048, "a.pdf", 1572864, false},
        {"", 2049, "a.pdf", 1572864, true},
    };
    for (const Case& c : cases) {
        archive.excludedFileTypes = QString::fromUtf8(c.excluded);
        archive.minSizeKb = c.minSizeKb;
        EXPECT_EQ(SavesWithoutCompression(archive, QString::fromUtf8(c.fileName), c.size), c.plain)
            << c.excluded << " " << c.fileName << " " << c.size;
    }
}

TEST(ZipSaving, NamesAfterTheReplyAreRebuiltAsTheArchiverBuildsThem) {
    struct Case {
        std::intptr_t reply;
        const char* entry;
        const char* zip;
        const char* format;
        bool ok;
        const char* storedEntry;
        const char* storedZip;
    };
    // The number goes before the extension, or at the end when there is none, as in notes03. The
    // leading dot of .profile does not start an extension. An archive without a name follows the
    // final entry name, so reply 3 gives report03.zip. With %04x the reply 12 becomes 000c, while
    // %2d and %s give way to two digits with a leading zero. Zero and negative replies are
    // failures.
    const Case cases[] = {
        {2050, "report.pdf", "", "%02d", true, "report.pdf", "report.zip"},
        {2050, "report.pdf", "Ann Lee", "%02d", true, "report.pdf", "Ann Lee.zip"},
        {2050, ".profile", "", "", true, ".profile", ".profile.zip"},
        {1, "report.pdf", "Ann Lee", "%02d", true, "report01.pdf", "Ann Lee.zip"},
        {3, "report.pdf", "", "", true, "report03.pdf", "report03.zip"},
        {3, "notes", "box", "", true, "notes03", "box.zip"},
        {1, "report.pdf", "box", "%2d", true, "report01.pdf", "box.zip"},
        {12, "report.pdf", "box", "%04x", true, "report000c.pdf", "box.zip"},
        {1, "report.pdf", "box", "%s", true, "report01.pdf", "box.zip"},
        {0, "report.pdf", "box", "%02d", false, "", ""},
        {-4, "report.pdf", "box", "%02d", false, "", ""},
    };
    for (const Case& c : cases) {
        ZipStoredNames names;
        EXPECT_EQ(NamesAfterZipReply(c.reply, QString::fromUtf8(c.entry), QString::fromUtf8(c.zip),
                                     QString::fromUtf8(c.format), names),
                  c.ok)
            << c.reply;
        // After a failure both names are still empty, so a caller cannot take them for stored
        // ones.
        EXPECT_EQ(names.entryName.toStdString(), c.storedEntry) << c.reply << " " << c.entry;
        EXPECT_EQ(names.zipName.toStdString(), c.storedZip) << c.reply << " " << c.entry;
    }
}

}  // namespace
