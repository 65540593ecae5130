// The rule editing windows: step 9 of the rule wizard, the name tokens and the run log.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels; it sets the wizard's buttons when it becomes active.
class CVelkoRuleOtherPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleOtherPage();
    ~CVelkoRuleOtherPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardBack() override;
};
