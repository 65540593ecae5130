/*
 * Edits the name tokens and logging options of the rule on the wizard's last step. LoadFromRule
 * copies otherPage into the members and from there into the controls; SaveToRule goes the other
 * way and relies on UpdateData(true) having run just before. Next and Finish both save, Back does
 * not.
 */
#include "Selvorant/VelkoRuleOtherPage.h"

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {
const char* const kTokens[] = {"###", "$$$", "!!!", "~~~", "^^^", "&&&", ";;;", "'''"};
const int kTokenLists[] = {IDC_OTHER_FOLDER_TOKEN, IDC_OTHER_FILE_TOKEN, IDC_OTHER_ZIP_TOKEN};
}  // namespace

CVelkoRuleOtherPage::CVelkoRuleOtherPage() : CPropertyPageExGen(IDD_OTHER_PAGE, IDB_BANNER_OTHER) {
    AddRuleWizardSteps();
    onClicked(IDC_OTHER_ENABLE_LOG, [this] { EnableLogOptions(); });
}

CVelkoRuleOtherPage::~CVelkoRuleOtherPage() = default;

CVelkoRuleSheet* CVelkoRuleOtherPage::sheet() const { return RuleSheetOf(this); }

void CVelkoRuleOtherPage::DoDataExchange(DataExchange& dx) {
    dx.CBString(IDC_OTHER_FOLDER_TOKEN, m_strFolderNameToken);
    dx.CBString(IDC_OTHER_FILE_TOKEN, m_strFileNameToken);
    dx.CBString(IDC_OTHER_ZIP_TOKEN, m_strZipNameToken);
    dx.Check(IDC_OTHER_ENABLE_LOG, m_nEnableLog);
    dx.Check(IDC_OTHER_EVENT_LOG, m_nEventLog);
    dx.Check(IDC_OTHER_SOFTWARE_LOG, m_nSoftwareLog);
    dx.Check(IDC_OTHER_FAILURE_ONLY_LOG, m_nFailureOnlyLog);
    dx.Control(IDC_OTHER_FOLDER_TOKEN, m_cmbFolderNameToken);
    dx.Control(IDC_OTHER_FILE_TOKEN, m_cmbFileNameToken);
    dx.Control(IDC_OTHER_ZIP_TOKEN, m_cmbZipNameToken);
}

bool CVelkoRuleOtherPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    // The lists must be filled before LoadFromRule, which can only select a token that is already
    // an entry.
    for (int id : kTokenLists)
        if (auto* list = item<ComboBox>(id))
            for (const char* token : kTokens) list->AddString(QString::fromLatin1(token));
    LoadFromRule();
    sheet()->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 9;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleOtherPage::OnSetActive() {
    CVelkoRuleSheet* owner = sheet();
    if (owner->GetPageReload(this) == 1) LoadFromRule();
    owner->SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CPropertyPageExGen::OnSetActive();
}

void CVelkoRuleOtherPage::EnableLogOptions() {
    // Only the enabled state changes; the ticks stay, so switching logging off and on again brings
    // back the earlier choices.
    const bool on = IsDlgButtonChecked(IDC_OTHER_ENABLE_LOG) == BST_CHECKED;
    for (int id : {IDC_OTHER_EVENT_LOG, IDC_OTHER_SOFTWARE_LOG, IDC_OTHER_FAILURE_ONLY_LOG})
        EnableDlgItem(id, on);
}

void CVelkoRuleOtherPage::LoadFromRule() {
    // The reference is not const because dots at the end are cut from the rule itself: "INV.."
    // becomes "INV", and this holds even if the user picks no other token.
    ST_OTHER_PAGE& other = sheet()->m_ruleInfo.otherPage;
    while (other.folderNameToken.endsWith(QLatin1Char('.'))) other.folderNameToken.chop(1);
    m_strFolderNameToken = other.folderNameToken;
    m_strFileNameToken = other.fileNameToken;
    m_strZipNameToken = other.zipNameToken;
    m_nEnableLog = other.enableLog;
    m_nEventLog = other.eventLog;
    m_nSoftwareLog = other.softwareLog;
    m_nFailureOnlyLog = other.failureOnlyLog;
    // A token none of the entries begins with leaves its list without a selection.
    for (int id : kTokenLists)
        if (auto* list = item<ComboBox>(id)) list->SetCurSel(-1);
    // Comes after the selections are cleared, so that no entry chosen for previously loaded
    // settings is left showing.
    UpdateData(false);
    EnableLogOptions();
}

void CVelkoRuleOtherPage::SaveToRule() {
    ST_OTHER_PAGE& other = sheet()->m_ruleInfo.otherPage;
    // A list without a selection still holds the rule's own token, which the user never touched.
    const auto keep = [](QString& stored, const QString& chosen) {
        // With "--" stored, an empty choice leaves "--" in place, while choosing "###" replaces
        // it.
        if (!chosen.isEmpty()) stored = chosen;
    };
    keep(other.folderNameToken, m_strFolderNameToken);
    keep(other.fileNameToken, m_strFileNameToken);
    keep(other.zipNameToken, m_strZipNameToken);
    other.enableLog = m_nEnableLog;
    other.eventLog = m_nEventLog;
    other.softwareLog = m_nSoftwareLog;
    other.failureOnlyLog = m_nFailureOnlyLog;
    // With logging off the rule gets fixed values, whatever the disabled boxes show. The members
    // and boxes are not changed, so the page still shows the user's ticks if it is opened again
    // without a reload.
    if (m_nEnableLog == 0) {
        other.eventLog = 0;
        other.softwareLog = 0;
        other.failureOnlyLog = 1;
    }
}

LRESULT CVelkoRuleOtherPage::OnWizardNext() {
    UpdateData(true);
    SaveToRule();
    sheet()->SetPageReload(0, this);
    return 0;
}

// Finish leaves the wizard without passing through OnWizardNext, so the page saves here, before
// the base class goes on with finishing.
bool CVelkoRuleOtherPage::OnWizardFinish() {
    UpdateData(true);
    SaveToRule();
    return CPropertyPageExGen::OnWizardFinish();
}

// Nothing is written to the rule. Clearing the flag lets the user find the controls as they were
// left, unless Inherit or Undo flags the pages again in between.
LRESULT CVelkoRuleOtherPage::OnWizardBack() {
    sheet()->SetPageReload(0, this);
    return CPropertyPageExGen::OnWizardBack();
}
