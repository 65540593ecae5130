#include "Selvorant/VelkoRuleTargetPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleTargetPage::CVelkoRuleTargetPage() : CPropertyPageExGen(IDD_TARGET_PAGE, IDB_BANNER_TARGET) {
    AddRuleWizardSteps();
}

CVelkoRuleTargetPage::~CVelkoRuleTargetPage() = default;

bool CVelkoRuleTargetPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 3;
    CreateStepLabels();
    return true;
}
