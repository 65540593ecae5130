// The rule editing windows: the dialog for one attachment size range in kilobytes.
#pragma once

#include <cstdint>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

// A minimum from 0 and a maximum from 1, both up to 104857600 KB; each edit is clamped as it is
// typed, and OK refuses a minimum above the maximum.
class CDlgFileSize : public platform::ui::Dialog {
    Q_OBJECT
public:
    static constexpr std::uint32_t kLargestSizeKb = 104857600;

    explicit CDlgFileSize(QWidget* parent = nullptr);
    ~CDlgFileSize() override;

    // After OK: both values in decimal.
    void GetSizeTexts(QString& minimum, QString& maximum) const;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    std::uint32_t m_nMinSizeKb = 1;
    std::uint32_t m_nMaxSizeKb = 1;
    int m_bReady = 0;
    platform::ui::UpDown* m_spinMin = nullptr;
    platform::ui::UpDown* m_spinMax = nullptr;

private:
    void OnMinChanged();
    void OnMaxChanged();
};
