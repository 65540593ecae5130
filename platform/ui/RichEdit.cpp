/*
 * Sets up a text view that the user cannot edit and adds formatted text at its end through a
 * separate cursor, so the widget's own cursor is not needed for it.
 */
#include "platform/ui/RichEdit.h"

#include <QTextCursor>

namespace platform::ui {

RichEdit::RichEdit(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
}

void RichEdit::AppendRun(const QString& text, COLORREF colour, bool bold, int pointSize) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(toQColor(colour));
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // Size 0 or less leaves the document's default font size in force.
    if (pointSize > 0) format.setFontPointSize(pointSize);
    QString plain = text;
    // Makes each Windows line end count as one break.
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    cursor.insertText(plain, format);
}

}  // namespace platform::ui
