// The rule editing windows: step 9 of the rule wizard, the replacement tokens of names that are
// too long and the logging options.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

class CVelkoRuleSheet;

// Edits the additional settings of the sheet's edited rule: the token that takes the place of a
// folder, file or zip name that would be too long, and whether and how the rule's runs are
// logged. Next and Finish save; Back keeps what the user chose without saving.
class CVelkoRuleOtherPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleOtherPage();
    ~CVelkoRuleOtherPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    platform::ui::LRESULT OnWizardBack() override;
    bool OnWizardFinish() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strFolderNameToken = QStringLiteral("###");
    QString m_strFileNameToken = QStringLiteral("###");
    QString m_strZipNameToken = QStringLiteral("###");
    int m_nEnableLog = 1;
    int m_nEventLog = 1;
    int m_nSoftwareLog = 1;
    int m_nFailureOnlyLog = 1;
    platform::ui::ComboBox* m_cmbFolderNameToken = nullptr;
    platform::ui::ComboBox* m_cmbFileNameToken = nullptr;
    platform::ui::ComboBox* m_cmbZipNameToken = nullptr;

private:
    CVelkoRuleSheet* sheet() const;
    void EnableLogOptions();
    void LoadFromRule();
    void SaveToRule();
};
