// The rule editing windows: the chooser of the counter's number format in file names.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

// Offers the six counter formats; a preset that is none of them opens on the first.
class CVelkoCounterFormat : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CVelkoCounterFormat(QWidget* parent = nullptr);
    ~CVelkoCounterFormat() override;

    static const QStringList& Formats();

    QString GetCounterFormat() const { return m_strCounterFormat; }

    bool OnInitDialog() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::ComboBox* m_comboCounterFormat = nullptr;
    QString m_strCounterFormat = QStringLiteral("%02d");
};
