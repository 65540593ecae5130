#include "Selvorant/VelkoRuleOtherPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleOtherPage::CVelkoRuleOtherPage() : CPropertyPageExGen(IDD_OTHER_PAGE, IDB_BANNER_OTHER) {
    AddRuleWizardSteps();
}

CVelkoRuleOtherPage::~CVelkoRuleOtherPage() = default;

bool CVelkoRuleOtherPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 9;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleOtherPage::OnSetActive() {
    RuleSheetOf(this)->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CPropertyPageExGen::OnSetActive();
}

LRESULT CVelkoRuleOtherPage::OnWizardBack() {
    RuleSheetOf(this)->SetPageReload(0, this);
    return CPropertyPageExGen::OnWizardBack();
}
