// The rule editing windows: the one-line entry box of the list editors.
#pragma once

#include "platform/ui/Dialog.h"

// One line of at most 256 characters under a caption, a label and a length message its user
// chooses; OK is enabled once the line holds more than blanks. The text comes back as typed.
class CVelkoAdd : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr int kLimit = 256;

    explicit CVelkoAdd(QWidget* parent = nullptr);
    ~CVelkoAdd() override;

    void SetCaption(const QString& text) { m_strCaption = text; }
    void SetLabel(const QString& text) { m_strLabel = text; }
    void SetLengthMessage(const QString& text) { m_strLengthMessage = text; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strText;
    QString m_strCaption;
    QString m_strLabel;
    QString m_strLengthMessage;

private:
    void ApplyButtonRule();
};
