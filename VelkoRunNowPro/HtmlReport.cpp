/*
 * Streams the report to the open file in small pieces, holding no more than one row's text at a
 * time. WriteHtmlReport chains the headings, table starts and rows in their final order. WriteRows
 * walks a grid under its lock and asks a passed-in function for each cell's text, which lets the
 * two tables read their cells differently.
 */
#include "VelkoRunNowPro/HtmlReport.h"

#include <QMutexLocker>

#include "VelkoRunNowPro/UTF16File.h"
#include "platform/com/ComError.h"
#include "platform/ui/Grid.h"

using platform::ui::CBCGPGridCtrl;
using platform::ui::CBCGPGridItem;
using platform::ui::CBCGPGridRow;

namespace {

const QString kLf = QStringLiteral("\n");

// One table's data rows, each only when it has cells to show.
bool WriteRows(CUTF16File& file, const CBCGPGridCtrl& grid, std::initializer_list<int> columns,
               const CellText& cellText) {
    // Held until the table's last row is written, so a thread that takes the same mutex waits for
    // the file writes too.
    QMutexLocker lock(&grid.mutex());
    for (int r = 0; r < grid.GetRowCount(); ++r) {
        QString rowText;
        if (const CBCGPGridRow* row = grid.GetRow(r))
            for (int c : columns) WriteHtmlCell(cellText(row->GetItem(c)), rowText);
        // A cell with empty text still adds its tags, so a present row is kept even when blank; a
        // missing row leaves the text empty and is skipped.
        if (rowText.isEmpty()) continue;
        if (!file.WriteString(QStringLiteral("<TR>") + rowText + QStringLiteral("</TR>") + kLf)) return false;
    }
    return true;
}

QString TableStart(std::initializer_list<const char*> headings) {
    QString text = QStringLiteral("<TABLE BORDER=1>") + kLf + QStringLiteral("<TR>") + kLf;
    for (const char* h : headings)
        text += QStringLiteral("<TH>") + QString::fromLatin1(h) + QStringLiteral("</TH>") + kLf;
    return text;
}

}  // namespace

void WriteHtmlCell(const QString& cellText, QString& rowText) {
    QString escaped = cellText;
    escaped.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
    escaped.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    rowText += QStringLiteral("<TD>") + escaped + QStringLiteral("</TD>") + kLf;
}

QString CellValueText(const CBCGPGridItem* item) {
    if (!item) return {};
    try {
        return item->GetValue().toString();
    } catch (const platform::com::ComError&) {
        return {};  // a value without a text form shows as an empty cell
    }
}

QString CellDisplayText(const CBCGPGridItem* item) { return item ? item->FormatItem() : QString(); }

bool WriteHtmlReport(CUTF16File& file, const CBCGPGridCtrl& summary, const CBCGPGridCtrl& details,
                     const CellText& detailsCellText) {
    const QString tableEnd = QStringLiteral("</TABLE BORDER=1>") + kLf;
    // The chain stops at the first failed write: nothing after it is attempted, while the pieces
    // before it have already been handed to the file.
    return file.WriteString(QStringLiteral("<H2><u>Summary of message process</u></H2>") + kLf) &&
           file.WriteString(TableStart({"S.No", "Folder Name", "Message Process", "Attachment Process"})) &&
           WriteRows(file, summary, {0, 1, 2, 4}, CellValueText) && file.WriteString(tableEnd) &&
           file.WriteString(QStringLiteral("<H2><u>Details of Attachment Process</u></H2>") + kLf) &&
           file.WriteString(TableStart({"S.No", "Folder Name", "Sender Name", "Subject", "Date"})) &&
           WriteRows(file, details, {0, 1, 2, 3, 4}, detailsCellText) && file.WriteString(tableEnd);
}
