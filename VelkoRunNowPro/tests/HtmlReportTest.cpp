// The HTML report of a progress window's grids and the UTF-16 file it is written through.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "VelkoRunNowPro/HtmlReport.h"
#include "VelkoRunNowPro/UTF16File.h"
#include "platform/ui/Grid.h"

using platform::com::Variant;
using platform::ui::CBCGPGridCtrl;

namespace {

// A file that can't be opened reads as empty, the same as a file without content.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Two bytes make one UTF-16 unit, hence the halved size; callers cut off the two-byte mark first.
QString Utf16(const QByteArray& bytes) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
}

}  // namespace

// Cells are appended to the same string, so one row can be built by repeated calls. Ampersands and
// quotes pass through unchanged, and an empty value still gives a cell, which keeps the columns
// aligned.
TEST(HtmlReport, CellsEscapeOnlyAngleBrackets) {
    QString row;
    WriteHtmlCell(QStringLiteral("Re: <urgent> Q&A \"x\""), row);
    WriteHtmlCell(QString(), row);
    EXPECT_EQ(row, QStringLiteral("<TD>Re: &lt;urgent&gt; Q&A \"x\"</TD>\n<TD></TD>\n"));
}

TEST(HtmlReport, EmptyGridsGiveBothHeadingsAndHeaderRows) {
    QTemporaryDir dir;
    CBCGPGridCtrl summary, details;
    CUTF16File file;
    const QString path = dir.filePath(QStringLiteral("r.html"));
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(WriteHtmlReport(file, summary, details, CellValueText));
    // The report stands under its final name only once Close has succeeded, so the file is read
    // after it.
    ASSERT_TRUE(file.Close());
    const QByteArray bytes = ReadAll(path);
    // FF FE is the byte order mark of little-endian UTF-16; mid(2) drops it before the text is
    // compared.
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE"));
    EXPECT_EQ(Utf16(bytes.mid(2)),
              QStringLiteral("<H2><u>Summary of message process</u></H2>\n"
                             "<TABLE BORDER=1>\n<TR>\n<TH>S.No</TH>\n<TH>Folder Name</TH>\n"
                             "<TH>Message Process</TH>\n<TH>Attachment Process</TH>\n"
                             "</TABLE BORDER=1>\n"
                             "<H2><u>Details of Attachment Process</u></H2>\n"
                             "<TABLE BORDER=1>\n<TR>\n<TH>S.No</TH>\n<TH>Folder Name</TH>\n"
                             "<TH>Sender Name</TH>\n<TH>Subject</TH>\n<TH>Date</TH>\n"
                             "</TABLE BORDER=1>\n"));
}

TEST(HtmlReport, SummaryRowsLeaveOutTheProgressColumn) {
    QTemporaryDir dir;
    CBCGPGridCtrl summary, details;
    for (int c = 0; c < 5; ++c) summary.InsertColumn(c, QString::number(c), 50);
    auto row = summary.CreateRow(5);
    row->GetItem(0)->SetValue(Variant::fromI4(1));
    row->GetItem(1)->SetValue(Variant::fromString(QStringLiteral("Mailbox\\Inbox")));
    row->GetItem(2)->SetValue(Variant::fromString(QStringLiteral("Failed")));
    // Column 3 holds the progress bar and has no place in the report: the expected row goes from
    // "Failed" in column 2 straight to the 0 of column 4.
    row->ReplaceItem(3, std::make_unique<platform::ui::CProgressItem>());
    platform::ui::SetGridItemInt(row->GetItem(4), 0);
    summary.AddRow(std::move(row));
    CUTF16File file;
    const QString path = dir.filePath(QStringLiteral("r.html"));
    // The chain stops at the first failure, so nothing is written to an unopened file.
    ASSERT_TRUE(file.Open(path) && WriteHtmlReport(file, summary, details, CellValueText) && file.Close());
    EXPECT_TRUE(
        Utf16(ReadAll(path).mid(2))
            .contains(QStringLiteral("<TH>Attachment Process</TH>\n<TR><TD>1</TD>\n<TD>Mailbox\\Inbox</TD>\n"
                                     "<TD>Failed</TD>\n<TD>0</TD>\n</TR>\n</TABLE BORDER=1>\n")));
}

TEST(UTF16File, AnUnfinishedReportLeavesTheOlderOneAndAFinishedOneReplacesIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.html"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older report");
    }
    {
        // This file goes out of scope without Close, which must discard the half-written text and
        // leave the older report in place.
        CUTF16File file;
        ASSERT_TRUE(file.Open(path));
        ASSERT_TRUE(file.WriteString(QStringLiteral("half\n")));
    }
    EXPECT_EQ(ReadAll(path), QByteArray("older report"));

    CUTF16File file;
    ASSERT_TRUE(file.Open(path));
    ASSERT_TRUE(file.WriteString(QStringLiteral("a\n")));
    ASSERT_TRUE(file.WriteString(QStringLiteral("\u00e9")));
    ASSERT_TRUE(file.Close());
    // Mark, "a", line feed and é take 2 + 3 * 2 = 8 bytes; the line feed gets no carriage return.
    // The length is given because the literal holds zero bytes, and the literal is split so that
    // the "a" isn't read as another hex digit of \xFE.
    EXPECT_EQ(ReadAll(path), QByteArray("\xFF\xFE"
                                        "a\0\n\0\xE9\0",
                                        8));

    CUTF16File missing;
    EXPECT_FALSE(missing.Open(dir.filePath(QStringLiteral("no/such/folder/r.html"))));
    EXPECT_FALSE(missing.errorString().isEmpty());
}
