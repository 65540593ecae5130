#include "Selvorant/VelkoRuleFileRenamingPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleFileRenamingPage::CVelkoRuleFileRenamingPage()
    : CPropertyPageExGen(IDD_FILE_RENAMING_PAGE, IDB_BANNER_FILE_RENAMING) {
    AddRuleWizardSteps();
}

CVelkoRuleFileRenamingPage::~CVelkoRuleFileRenamingPage() = default;

bool CVelkoRuleFileRenamingPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 5;
    CreateStepLabels();
    return true;
}
