#include "Selvorant/VelkoRuleFilterPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleFilterPage::CVelkoRuleFilterPage() : CPropertyPageExGen(IDD_FILTER_PAGE, IDB_BANNER_FILTER) {
    AddRuleWizardSteps();
}

CVelkoRuleFilterPage::~CVelkoRuleFilterPage() = default;

bool CVelkoRuleFilterPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 6;
    CreateStepLabels();
    return true;
}
