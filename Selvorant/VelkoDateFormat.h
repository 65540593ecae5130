// The rule editing windows: the date format chooser, with a sample of the chosen pattern.
#pragma once

#include "platform/com/OleDateTime.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

// Offers the 24 date patterns of the rules; each choice shows the pattern applied to the moment
// the chooser was made, as a file name would carry it. Returns the pattern itself.
class CVelkoDateFormat : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoDateFormat(QWidget* parent = nullptr);
    ~CVelkoDateFormat() override;

    // The patterns in list order.
    static const QStringList& Patterns();

    QString GetDatePattern() const { return m_strDatePattern; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::ComboBox* m_comboDatePattern = nullptr;
    QString m_strSample;
    QString m_strDatePattern = QStringLiteral("dd/mm/yyyy");
    platform::com::OleDateTime m_timeSample = platform::com::OleDateTime::currentTime();

private:
    void UpdateSample();
};
