#include "Selvorant/VelkoRuleArchivePage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"

using namespace platform::ui;

CVelkoRuleArchivePage::CVelkoRuleArchivePage() : CPropertyPageExGen(IDD_ARCHIVE_PAGE, IDB_BANNER_ARCHIVE) {
    AddRuleWizardSteps();
}

CVelkoRuleArchivePage::~CVelkoRuleArchivePage() = default;

bool CVelkoRuleArchivePage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    RuleSheetOf(this)->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 4;
    CreateStepLabels();
    return true;
}
