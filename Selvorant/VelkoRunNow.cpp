/*
 * Lists the stored rules with check boxes and, on OK, writes the ticked rules and the chosen
 * options to the hand-over file before starting the launcher thread. The link between a row and
 * its rule is the id text that FillRuleList puts in the row and OnOK parses back. SetRunning locks
 * the dialog ahead of the launch; WM_CLOSE, routed to OnClose, unlocks and ends it.
 */
#include "Selvorant/VelkoRunNow.h"

#include "Selvorant/MainWindowResources.h"
#include "common/control/HandOverFile.h"
#include "common/control/ProgramControl.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {
enum RunNowColumn { COLUMN_CHECK = 0, COLUMN_RULE_ID = 1, COLUMN_RULE_NAME = 2, COLUMN_TARGET = 3 };
}  // namespace

// The comma expression registers the resources before the base class gets the template id, since
// base arguments are evaluated before any member or body code.
CVelkoRunNow::CVelkoRunNow(QWidget* parent) : Dialog((RegisterMainWindowResources(), IDD_RUN_NOW), parent) {
    onMessage(WM_CLOSE, [this](WPARAM, LPARAM) -> LRESULT {
        OnClose();
        return 0;
    });
}

CVelkoRunNow::~CVelkoRunNow() = default;

void CVelkoRunNow::DoDataExchange(DataExchange& dx) {
    dx.Radio(IDC_ALL_MESSAGES, m_nMessageScope);
    dx.Check(IDC_IGNORE_PROCESSED, m_bIgnoreProcessed);
    dx.Check(IDC_SKIP_ROLLBACK, m_bSkipRollback);
}

bool CVelkoRunNow::OnInitDialog() {
    SubclassDlgItem(IDC_RUN_RULE_LIST, &m_listCtrl);
    Dialog::OnInitDialog();
    m_listCtrl.m_nLockedColumn = COLUMN_RULE_ID;
    m_listCtrl.InsertColumn(COLUMN_CHECK, QString(), LVCFMT_LEFT, 25);
    // Width 0 keeps the id out of sight while OnOK can still read it as cell text.
    m_listCtrl.InsertColumn(COLUMN_RULE_ID, QStringLiteral("Rule ID"), LVCFMT_LEFT, 0);
    m_listCtrl.InsertColumn(COLUMN_RULE_NAME, QStringLiteral("Rule Name"), LVCFMT_LEFT, 70);
    m_listCtrl.InsertColumn(COLUMN_TARGET, QStringLiteral("Target Folder"), LVCFMT_LEFT, 120);
    m_listCtrl.SetExtendedStyle(m_listCtrl.GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    // When the rules can't be read the dialog cancels itself during initialisation.
    if (!FillRuleList()) {
        OnCancel();
        return true;
    }
    if (auto* run = item<Button>(IDOK)) run->SetImage(IDI_RUN_NOW);
    return true;
}

bool CVelkoRunNow::FillRuleList() {
    m_listCtrl.DeleteAllItems();
    std::vector<ST_ALL_RULE_TREE_INFO> rules;
    {
        // The inner block destroys the database object before the rows are built from the loaded
        // vector.
        CRuleDatabase database;
        if (!database.LoadRuleList(rules)) return false;
    }
    for (const ST_ALL_RULE_TREE_INFO& rule : rules) {
        const int row = m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), QString());
        m_listCtrl.SetItemText(row, COLUMN_RULE_ID, QString::number(rule.ruleId));
        m_listCtrl.SetItemText(row, COLUMN_RULE_NAME, rule.ruleName);
        m_listCtrl.SetItemText(row, COLUMN_TARGET, rule.targetFolder);
    }
    return true;
}

void CVelkoRunNow::OnOK() {
    // A second OK while the started program still runs must not write another hand-over file.
    if (m_bRunning) return;
    UpdateData(true);
    QList<std::int32_t> ruleIds;
    for (int row = 0; row < m_listCtrl.GetItemCount(); ++row)
        if (m_listCtrl.GetCheck(row)) ruleIds.append(m_listCtrl.GetItemText(row, COLUMN_RULE_ID).toInt());
    if (ruleIds.isEmpty()) {
        AfxMessageBox(QStringLiteral("Please select any rule from the list."), MB_OK | MB_ICONINFORMATION);
        return;
    }
    ST_RUN_OPTIONS options;
    options.ownerWindow = std::int32_t(GetSafeHwnd());
    options.messageScope = m_nMessageScope;
    options.ignoreProcessed = m_bIgnoreProcessed;
    options.skipRollback = m_bSkipRollback;
    // Without a temporary folder or a written file there is nothing to hand over: the dialog
    // stays as it is, as the user left it.
    if (!WriteRunHandOverFile(options, ruleIds)) return;
    SetRunning(true);
    StartLauncherThread(RunNowLauncher(GetSafeHwnd()));
}

// The flag, both buttons and the close box change together, so the lock has no half-set state.
void CVelkoRunNow::SetRunning(bool running) {
    m_bRunning = running;
    EnableDlgItem(IDOK, !running);
    EnableDlgItem(IDCANCEL, !running);
    setCloseDisabled(running);
}

void CVelkoRunNow::OnClose() {
    SetRunning(false);
    OnCancel();
}
