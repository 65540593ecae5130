#pragma once

#include <QString>
#include <QValidator>

class QWidget;

namespace platform::ui {

class Edit;

// The text a control shows (an edit's text, a combo's current text, a button's caption, a group's
// title, a label), and setting it: one rule for the dialogs and their data exchange.
QString WidgetText(QWidget* w);
void SetWidgetText(QWidget* w, const QString& text);

// Refuses the user's edits that would pass the edit's limit or bring in a non-digit, and has
// EN_MAXTEXT sent for the former. The program's own setText is never refused.
class EditValidator : public QValidator {
    Q_OBJECT
public:
    explicit EditValidator(Edit* edit);
    State validate(QString& input, int& pos) const override;

private:
    Edit* m_edit;
};

}  // namespace platform::ui
