// The rule editing windows: step 5 of the rule wizard, the names the saved attachments get.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels, keeping the buttons the page before it set.
class CVelkoRuleFileRenamingPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleFileRenamingPage();
    ~CVelkoRuleFileRenamingPage() override;

    bool OnInitDialog() override;
};
