#pragma once

#include <QValidator>

namespace platform::ui {

class Edit;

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
