// The rule editing windows: step 4 of the rule wizard, zip archiving of the saved attachments.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

// A wizard step with its banner and step labels, keeping the buttons the page before it set.
class CVelkoRuleArchivePage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleArchivePage();
    ~CVelkoRuleArchivePage() override;

    bool OnInitDialog() override;

    // The compress choice the File Renaming page follows: 0 do not compress, 1 into zip archives.
    int m_nCompress = 0;
};
