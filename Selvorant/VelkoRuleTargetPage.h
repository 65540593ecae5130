// The rule editing windows: step 3 of the rule wizard, the folder on disk the attachments go to.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels, keeping the buttons the page before it set.
class CVelkoRuleTargetPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleTargetPage();
    ~CVelkoRuleTargetPage() override;

    bool OnInitDialog() override;
};
