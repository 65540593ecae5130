// The rule editing windows: step 4 of the rule wizard, zip archiving of the saved attachments.
#pragma once

#include <cstdint>

#include "Selvorant/PropertyPageExGen.h"

namespace platform::ui {
class Button;
class ComboBox;
class UpDown;
}  // namespace platform::ui

// Whether saved attachments are zipped, into one archive named by a template variable or one
// each, with an optional password, a size below which files stay as they are and the file types
// never zipped. Shows the resulting zip path under the Target page's folder sample.
class CVelkoRuleArchivePage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleArchivePage();
    ~CVelkoRuleArchivePage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    // The message for the first badly formed entry of an excluded-types list such as
    // "<*.zip><*.rar>", or empty when every entry is sound.
    static QString CheckExcludedFileTypes(const QString& types);

    static constexpr std::uint32_t kMinSizeLow = 5;
    static constexpr std::uint32_t kMinSizeHigh = 104857600;

    platform::ui::Button* m_btnDateFormat = nullptr;
    QString m_strTargetSample;
    std::int32_t m_bInitialised = 0;
    std::int32_t m_nCompress = 0;
    std::int32_t m_bSingleZip = 0;
    platform::ui::ComboBox* m_cmbZipName = nullptr;
    QString m_strZipNameVariable;
    QString m_strPassword;
    QString m_strConfirmPassword;
    std::int32_t m_bProtect = 0;
    std::uint32_t m_nMinSize = kMinSizeLow;
    QString m_strExcludedTypes;
    QString m_strDateFormat = QStringLiteral("dd/mm/yyyy");
    platform::ui::UpDown* m_spinMinSize = nullptr;
    QString m_strZipSample;

private:
    void LoadFromRule();
    void CompressEnabling();
    void ZipNameEnabling();
    void ProtectEnabling();
    void ZipNameChanged();
    void RebuildZipSample();
    // Brings the read minimum size into its range and shows it.
    void ClampMinSize();
    void OnCompressClicked(std::int32_t choice);
};
