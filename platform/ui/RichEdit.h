#pragma once

#include <QTextEdit>

#include "platform/ui/Kit.h"

namespace platform::ui {

// A read-only rich text: the program appends runs of text, each in its own colour and weight.
class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);
    void Clear() { clear(); }
    // Appends a run at the end.
    void AppendRun(const QString& text, COLORREF colour, bool bold = false, int pointSize = 0);
    QString GetWindowText() const { return toPlainText(); }
};

}  // namespace platform::ui
