/*
 * Edits the name, type and automatic processing of the sheet's rule, and can replace the whole
 * edited rule by Inherit or Undo. LoadControls and SaveControls move the general part between
 * m_ruleInfo and the controls, and OnWizardNext saves only after the name has passed its checks.
 * Inherit and Undo have the sheet copy a stored rule, then flag all pages, so that each one loads
 * again when it is next activated.
 */
#include "Selvorant/VelkoRuleGeneralPage.h"

#include "Selvorant/DlgPickRule.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {
constexpr int kNameLimit = 128;
}

CVelkoRuleGeneralPage::CVelkoRuleGeneralPage() : CPropertyPageExGen(IDD_GENERAL_PAGE, IDB_BANNER_GENERAL) {
    AddRuleWizardSteps();
    onClicked(IDC_INHERIT, [this] { OnInherit(); });
    onClicked(IDC_UNDO, [this] { OnUndo(); });
    // The edit control sends this when typed or pasted text is cut off at its limit.
    onCommand(IDC_RULE_NAME, EN_MAXTEXT, [] {
        AfxMessageBox(QStringLiteral("Length of rule name should be less than ") +
                          QString::number(kNameLimit) + QStringLiteral(" characters."),
                      MB_ICONINFORMATION);
    });
}

CVelkoRuleGeneralPage::~CVelkoRuleGeneralPage() = default;

CVelkoRuleSheet* CVelkoRuleGeneralPage::sheet() const { return RuleSheetOf(this); }

void CVelkoRuleGeneralPage::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_RULE_NAME, m_strRuleName);
    dx.MaxChars(IDC_RULE_NAME, m_strRuleName, kNameLimit);
}

bool CVelkoRuleGeneralPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    CVelkoRuleSheet* owner = sheet();
    {
        // The block ends the database object's life as soon as the names are read, before the rest
        // of the page is set up.
        CRuleDatabase database;
        database.LoadRuleNames(m_lstRuleNames);
    }
    owner->SetWindowText(owner->m_nRuleId != 0 ? QStringLiteral("Edit Rule Wizard")
                                               : QStringLiteral("New Rule Wizard"));
    LoadControls();
    // An existing rule finds its own name among the stored ones, so the name is remembered and
    // left out of the duplicate check. For a new rule, with id 0, it stays empty.
    if (owner->m_nRuleId != 0) m_strStartName = GetDlgItemText(IDC_RULE_NAME);
    owner->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 1;
    CreateStepLabels();
    if (auto* inherit = item<Button>(IDC_INHERIT)) {
        inherit->SetImage(IDI_INHERIT);
        inherit->SetTooltip(QStringLiteral("Use existing Rule settings"));
    }
    if (auto* undo = item<Button>(IDC_UNDO)) {
        undo->SetImage(IDI_UNDO);
        undo->SetTooltip(QStringLiteral("Undo changes"));
    }
    return true;
}

bool CVelkoRuleGeneralPage::OnSetActive() {
    CVelkoRuleSheet* owner = sheet();
    if (owner->GetPageReload(this) == 1) LoadControls();
    // The first step has no Back.
    owner->SetWizardButtons(PSWIZB_NEXT);
    return CPropertyPageExGen::OnSetActive();
}

void CVelkoRuleGeneralPage::LoadControls() {
    const ST_GENERAL_PAGE& general = sheet()->m_ruleInfo.generalPage;
    m_strRuleName = general.ruleName;
    SetDlgItemText(IDC_RULE_NAME, general.ruleName);
    CheckDlgButton(IDC_AUTOMATIC_PROCESSING, general.automaticProcessing == 1 ? BST_CHECKED : BST_UNCHECKED);
    // Incoming is ticked for every rule and not read back; SaveControls derives the type from the
    // Outgoing box alone.
    CheckDlgButton(IDC_INCOMING, BST_CHECKED);
    const bool outgoing =
        general.ruleType == RULE_TYPE_OUTGOING || general.ruleType == RULE_TYPE_INCOMING_AND_OUTGOING;
    CheckDlgButton(IDC_OUTGOING, outgoing ? BST_CHECKED : BST_UNCHECKED);
}

void CVelkoRuleGeneralPage::SaveControls() {
    ST_GENERAL_PAGE& general = sheet()->m_ruleInfo.generalPage;
    general.ruleName = GetDlgItemText(IDC_RULE_NAME);
    general.automaticProcessing = IsDlgButtonChecked(IDC_AUTOMATIC_PROCESSING);
    general.ruleType = IsDlgButtonChecked(IDC_OUTGOING) == BST_CHECKED ? RULE_TYPE_INCOMING_AND_OUTGOING
                                                                       : RULE_TYPE_INCOMING;
}

LRESULT CVelkoRuleGeneralPage::OnWizardNext() {
    // Trailing white space is removed from the name for good, leading white space only for the
    // emptiness test. A name of three spaces is therefore refused, while "  Bills " goes on as "
    // Bills". Returning -1 keeps the wizard on this page, 0 lets it move on.
    const QString name = TrimmedTrailingWhiteSpace(GetDlgItemText(IDC_RULE_NAME));
    qsizetype lead = 0;
    while (lead < name.size() && name[lead].isSpace()) ++lead;
    const QString test = name.mid(lead);
    if (test.isEmpty()) {
        SetDlgItemText(IDC_RULE_NAME, test);
        AfxMessageBox(QStringLiteral("Please enter rule name."), MB_ICONINFORMATION);
        return -1;
    }
    UpdateData(true);
    // The trimmed name must be in the control before SaveControls, which reads the name from there
    // and not from m_strRuleName.
    SetDlgItemText(IDC_RULE_NAME, name);
    // Case counts, so "Bills" and "bills" can exist side by side.
    if (name != m_strStartName && m_lstRuleNames.contains(name, Qt::CaseSensitive)) {
        AfxMessageBox(QStringLiteral("A rule with this name already exist. Please use another name."),
                      MB_ICONINFORMATION);
        return -1;
    }
    SaveControls();
    sheet()->SetPageReload(0, this);
    if (QWidget* undo = GetDlgItem(IDC_UNDO)) m_bUndoEnabled = ownEnabled(undo);
    return 0;
}

void CVelkoRuleGeneralPage::OnInherit() {
    CDlgPickRule picker;
    if (picker.DoModal() != IDOK) return;
    const QString ruleId = picker.GetSelectedRuleId();
    CVelkoRuleSheet* owner = sheet();
    if (!owner->CopyRule(ruleId)) return;
    EnableDlgItem(IDC_UNDO, true);
    // This page is already active and would not notice its own flag now, so it loads directly
    // below.
    owner->SetAllPagesReload(1);
    LoadControls();
}

// Works like Inherit with the rule's own id as the source, then disables its button until the next
// Inherit.
void CVelkoRuleGeneralPage::OnUndo() {
    CVelkoRuleSheet* owner = sheet();
    if (!owner->CopyRule(QString::number(owner->m_nRuleId))) return;
    EnableDlgItem(IDC_UNDO, false);
    owner->SetAllPagesReload(1);
    LoadControls();
}

void CVelkoRuleGeneralPage::EnableControls(bool on) {
    for (int id : {IDC_RULE_NAME, IDC_AUTOMATIC_PROCESSING, IDC_INCOMING, IDC_INHERIT, IDC_RULE_NAME_LABEL})
        EnableDlgItem(id, on);
    EnableDlgItem(IDC_UNDO, on && m_bUndoEnabled);
}
