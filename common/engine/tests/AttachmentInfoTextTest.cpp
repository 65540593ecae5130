/*
 * Checks the text that describes a saved attachment in both directions: built from an item's
 * fields, into a file or a string, and parsed back into a fresh item. The expected labels, tabs
 * and line breaks are spelled out in literals, so a layout change in the builder or the parser
 * alone fails here. The file form and the string form differ slightly, and the parser has to read
 * both. The last table fixes which items survive the way out and back.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/engine/AttachmentInfoText.h"

namespace {

// The five strings share one type, so swapped arguments compile without complaint. Their order is
// target folder, original name, saved name, content id, zip name.
std::shared_ptr<COutlookMailProcessData> Item(QString folder, QString original, QString renamed, QString cid,
                                              QString zip, int zipped) {
    auto item = std::make_shared<COutlookMailProcessData>();
    item->targetFolder = folder;
    item->originalName = original;
    item->newName = renamed;
    item->contentId = cid;
    item->zipName = zip;
    item->zipped = zipped;
    return item;
}

// Joins byte pairs low byte first, as UTF-16 little endian: DC 00 becomes U+00DC. Nothing is
// skipped at the front, so the startsWith check below would also fail if the file began with a
// byte order mark. An odd last byte is dropped, and a file that does not open gives an empty text
// besides the failed expectation.
QString FileText(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
    return text;
}

TEST(AttachmentInfoText, FileFormOfAnUnzippedItemEndsWithAnEmptyIdAndParsesBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.txt"));
    const auto owned = Item("/home/u/Saved", "Übersicht.pdf", "Übersicht 01.pdf", "", "", 0);
    const COutlookMailProcessData& item = *owned;
    ASSERT_EQ(WriteAttachmentInfoFile(path, item), 1);
    const QString text = FileText(path);
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("Attachment Save Target Folder Name : \r\n\t\t/home/u/Saved\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("Attachment File Renamin in Target Folder : ")));
    // With an empty id the file stops right after the two tabs, without a line end and without a
    // zip label. The parser has to take that as an empty id, not as a missing or broken line.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Attachment ID : \r\n\t\t")));
    EXPECT_EQ(WriteAttachmentInfoFile(path, item), 0) << "an existing file is never overwritten";

    COutlookMailProcessData back;
    ParseAttachmentInfoText(text, back);
    EXPECT_EQ(back.targetFolder, item.targetFolder);
    EXPECT_EQ(back.originalName, item.originalName);
    EXPECT_EQ(back.newName, item.newName);
    EXPECT_TRUE(back.contentId.isEmpty());
    EXPECT_TRUE(back.zipName.isEmpty());
}

TEST(AttachmentInfoText, MemoryFormOfAZippedItemFindsTheZipName) {
    const auto owned = Item("/t", "a.doc", "a.doc", "", "box.zip", 1);
    const COutlookMailProcessData& item = *owned;
    QString text;
    BuildAttachmentInfoText(item, text);
    // In this form an empty id is a bare label followed by a blank line, without the blank and the
    // two tabs of the file form. The zip label follows it directly, so the parser must not take
    // that label for the id.
    EXPECT_TRUE(
        text.contains(QStringLiteral("Attachment ID :\r\n\r\nZip Name in Target Folder : \r\n\t\tbox.zip")));
    COutlookMailProcessData back;
    ParseAttachmentInfoText(text, back);
    EXPECT_EQ(back.zipName, QStringLiteral("box.zip"));
    EXPECT_TRUE(back.contentId.isEmpty());
    EXPECT_EQ(back.newName, QStringLiteral("a.doc"));
}

TEST(AttachmentInfoText, ParseTrimsAndDropsTabs) {
    // Blanks around a value go, and tabs go even from its middle: "a\tb.pdf" reads as "ab.pdf".
    // The zip name also lacks a line end, so its trailing blank must be trimmed at the end of the
    // text.
    const QString text = QStringLiteral(
        "Attachment Save Target Folder Name : \r\n\t\t  /t  \r\nAttachment File Actual Name : "
        "\r\n\t\ta\tb.pdf\r\n"
        "Attachment File Renamin in Target Folder : \r\n\t\t n.pdf \r\nAttachment ID : \r\n\t\tcid\r\n"
        "Zip Name in Target Folder : \r\n\t\t z.zip ");
    COutlookMailProcessData back;
    ParseAttachmentInfoText(text, back);
    EXPECT_EQ(back.targetFolder, QStringLiteral("/t"));
    EXPECT_EQ(back.originalName, QStringLiteral("ab.pdf"));
    EXPECT_EQ(back.newName, QStringLiteral("n.pdf"));
    EXPECT_EQ(back.contentId, QStringLiteral("cid"));
    EXPECT_EQ(back.zipName, QStringLiteral("z.zip"));
}

TEST(AttachmentInfoText, AValueWithoutItsLineEndIsTheLastOne) {
    // Stops without a line end after the saved name. The first case adds the break itself before
    // the id, while the second uses the text as it stands.
    const QString label = QStringLiteral(
        "Attachment Save Target Folder Name : \r\n\t\t/t\r\n"
        "Attachment File Actual Name : \r\n\t\ta.pdf\r\n"
        "Attachment File Renamin in Target Folder : \r\n\t\tn.pdf");
    struct Case {
        const char* name;
        QString text;
        QString newName, contentId;
    } cases[] = {
        {"contentIdOfTheFileForm", label + QStringLiteral("\r\nAttachment ID : \r\n\t\tcid@x"),
         QStringLiteral("n.pdf"), QStringLiteral("cid@x")},
        {"endsAtTheSavedName", label, QStringLiteral("n.pdf"), QString()},
    };
    for (const Case& c : cases) {
        COutlookMailProcessData back;
        ParseAttachmentInfoText(c.text, back);
        EXPECT_EQ(back.newName, c.newName) << c.name;
        EXPECT_EQ(back.contentId, c.contentId) << c.name;
        EXPECT_TRUE(back.zipName.isEmpty()) << c.name << ": read the last value again as the zip name";
    }
}

TEST(AttachmentInfoText, OnlyDescriptionsThatReadBackAreReliedOn) {
    // The folder and the saved name must come back exactly, so a tab in one or a trailing blank in
    // the other gives false. The original name may lose characters, as "a\t.pdf" does when read as
    // "a.pdf", but it must not end up empty. An item marked as zipped also needs a zip name.
    struct Case {
        const char* name;
        std::shared_ptr<COutlookMailProcessData> item;
        bool ok;
    } cases[] = {
        {"plain", Item("/t", "a.pdf", "a.pdf", "", "", 0), true},
        {"zipped", Item("/t", "a.pdf", "a.pdf", "cid@x", "box.zip", 1), true},
        {"zippedNoId", Item("/t", "a.pdf", "a.pdf", "", "box.zip", 1), true},
        {"contentIdLast", Item("/t", "a.pdf", "a.pdf", "part1.x@y", "", 0), true},
        {"tabInName", Item("/t", "a\t.pdf", "a.pdf", "", "", 0), true},
        {"lineBreakInName", Item("/t", "a\r\n.pdf", "a.pdf", "", "", 0), true},
        {"blankAtEndOfName", Item("/t", "a.pdf ", "a.pdf", "", "", 0), true},
        {"tabInFolder", Item("/t\tu", "a.pdf", "a.pdf", "", "", 0), false},
        {"blankAtEndOfSavedName", Item("/t", "a.pdf", "a.pdf ", "", "", 0), false},
        {"emptyOriginal", Item("/t", "", "a.pdf", "", "", 0), false},
        {"originalOnlyLineBreaks", Item("/t", "\r\n", "a.pdf", "", "", 0), false},
        {"zippedWithoutZipName", Item("/t", "a.pdf", "a.pdf", "", "", 1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(AttachmentInfoTextRoundTrips(*c.item), c.ok) << c.name;
}

}  // namespace
