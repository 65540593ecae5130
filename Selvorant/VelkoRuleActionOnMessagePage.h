// The rule editing windows: step 7 of the rule wizard, what happens to a message afterwards.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels, keeping the buttons the page before it set.
class CVelkoRuleActionOnMessagePage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleActionOnMessagePage();
    ~CVelkoRuleActionOnMessagePage() override;

    bool OnInitDialog() override;
};
