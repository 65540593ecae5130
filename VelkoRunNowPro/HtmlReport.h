// The HTML report of a progress window's two grids: a heading and a table for the summary
// (columns 0, 1, 2 and 4), a heading and a table for the details (columns 0 to 4).
#pragma once

#include <QString>
#include <functional>

class CUTF16File;
namespace platform::ui {
class CBCGPGridCtrl;
class CBCGPGridItem;
}  // namespace platform::ui

// Appends "<TD>", the text with "<" and ">" written as "&lt;" and "&gt;" (nothing else is
// escaped), and "</TD>" with a line feed.
void WriteHtmlCell(const QString& cellText, QString& rowText);

// A cell's value converted to text as the system converts variants ("" when it cannot be).
QString CellValueText(const platform::ui::CBCGPGridItem* item);
// The text the grid shows in the cell.
QString CellDisplayText(const platform::ui::CBCGPGridItem* item);

using CellText = std::function<QString(const platform::ui::CBCGPGridItem*)>;

// Writes the whole report; summary cells as their values' text, details cells through
// `detailsCellText`. False as soon as a write fails.
bool WriteHtmlReport(CUTF16File& file, const platform::ui::CBCGPGridCtrl& summary,
                     const platform::ui::CBCGPGridCtrl& details, const CellText& detailsCellText);
