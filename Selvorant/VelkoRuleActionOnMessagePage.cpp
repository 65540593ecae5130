#include "Selvorant/VelkoRuleActionOnMessagePage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleActionOnMessagePage::CVelkoRuleActionOnMessagePage()
    : CPropertyPageExGen(IDD_ACTION_ON_MESSAGE_PAGE, IDB_BANNER_ACTION_ON_MESSAGE) {
    AddRuleWizardSteps();
}

CVelkoRuleActionOnMessagePage::~CVelkoRuleActionOnMessagePage() = default;

bool CVelkoRuleActionOnMessagePage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 7;
    CreateStepLabels();
    return true;
}
