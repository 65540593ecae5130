/*
 * Embeds the filter sheet in the wizard page and tells it when to load from the rule and when to
 * save to it.
 */
#include "Selvorant/VelkoRuleFilterPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleFilterPage::CVelkoRuleFilterPage()
    : CPropertyPageExGen(IDD_FILTER_PAGE, IDB_BANNER_FILTER),
      m_pFilterSheet(std::make_unique<CVelkoFilterSheet>()) {
    AddRuleWizardSteps();
}

// Defined here, where CVelkoFilterSheet is complete, because the header only declares it and
// unique_ptr needs the full type to delete it.
CVelkoRuleFilterPage::~CVelkoRuleFilterPage() = default;

bool CVelkoRuleFilterPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    m_pFilterSheet->CreateAsChild(this, QRect(190, 115, 465, 290));
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 6;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleFilterPage::OnSetActive() {
    CVelkoRuleSheet* owner = RuleSheetOf(this);
    // Clearing the flag straight after loading keeps a later activation from loading over edits
    // not yet saved.
    if (owner->GetPageReload(this) == 1) {
        m_pFilterSheet->Load();
        owner->SetPageReload(0, this);
    }
    return CPropertyPageExGen::OnSetActive();
}

LRESULT CVelkoRuleFilterPage::OnWizardNext() {
    UpdateData(true);
    m_pFilterSheet->Save();
    RuleSheetOf(this)->SetPageReload(0, this);
    return 0;
}
