// The rule editing windows: step 8 of the rule wizard, when the rule runs on its own.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels; it sets the wizard's buttons when it becomes active.
class CVelkoRuleSchedulingPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleSchedulingPage();
    ~CVelkoRuleSchedulingPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
};
