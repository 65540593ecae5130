#include "Selvorant/VelkoRuleSchedulingPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleSchedulingPage::CVelkoRuleSchedulingPage()
    : CPropertyPageExGen(IDD_SCHEDULING_PAGE, IDB_BANNER_SCHEDULING) {
    AddRuleWizardSteps();
}

CVelkoRuleSchedulingPage::~CVelkoRuleSchedulingPage() = default;

bool CVelkoRuleSchedulingPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 8;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleSchedulingPage::OnSetActive() {
    RuleSheetOf(this)->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CPropertyPageExGen::OnSetActive();
}
