// The rule editing windows: step 6 of the rule wizard, which attachments the rule takes.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels, keeping the buttons the page before it set.
class CVelkoRuleFilterPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleFilterPage();
    ~CVelkoRuleFilterPage() override;

    bool OnInitDialog() override;
};
