// The rule editing windows: step 6 of the rule wizard, the attachment filters.
#pragma once

#include <memory>

#include "Selvorant/PropertyPageExGen.h"

class CVelkoFilterSheet;

// Hosts the tabbed filter sheet; Next writes the tabs that were shown into the rule.
class CVelkoRuleFilterPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleFilterPage();
    ~CVelkoRuleFilterPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;

    CVelkoFilterSheet* GetFilterSheet() const { return m_pFilterSheet.get(); }

private:
    std::unique_ptr<CVelkoFilterSheet> m_pFilterSheet;
};
