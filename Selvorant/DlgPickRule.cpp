/*
 * Lists the stored rules and keeps the id of the one picked. The rows are loaded while the dialog
 * initialises, and OK reads the id back from the first column, so the caller needs no access to
 * the row data.
 */
#include "Selvorant/DlgPickRule.h"

#include "Selvorant/RuleTemplates.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

CDlgPickRule::CDlgPickRule(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_PICK_RULE), parent) {}

CDlgPickRule::~CDlgPickRule() = default;

bool CDlgPickRule::OnInitDialog() {
    SubclassDlgItem(IDC_RULE_LIST, &m_listCtrl);
    Dialog::OnInitDialog();
    m_listCtrl.m_nLockedColumn = 0;
    m_listCtrl.InsertColumn(0, QStringLiteral("Rule ID"), LVCFMT_LEFT, 0);
    m_listCtrl.InsertColumn(1, QStringLiteral("Rule Name"), LVCFMT_LEFT, 70);
    m_listCtrl.InsertColumn(2, QStringLiteral("Target Folder"), LVCFMT_LEFT, 150);
    m_listCtrl.SetExtendedStyle(m_listCtrl.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    LoadRuleList();
    return true;
}

void CDlgPickRule::LoadRuleList() {
    m_listCtrl.DeleteAllItems();
    std::vector<ST_ALL_RULE_TREE_INFO> rows;
    {
        // The inner scope destroys the store as soon as the rows are copied out, before the list
        // is filled.
        CRuleDatabase database;
        database.LoadRuleList(rows);
    }
    for (const ST_ALL_RULE_TREE_INFO& row : rows) {
        const int index = m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), QString::number(row.ruleId));
        m_listCtrl.SetItemText(index, 1, row.ruleName);
        m_listCtrl.SetItemText(index, 2, row.targetFolder);
    }
}

void CDlgPickRule::OnOK() {
    const int mark = m_listCtrl.GetSelectionMark();
    if (mark < 0) {
        AfxMessageBox(QStringLiteral("Please select any rule from the list."), MB_ICONINFORMATION);
        return;
    }
    // Column 0 must keep holding the decimal id that LoadRuleList wrote there, although the user
    // never sees it.
    m_strRuleId = m_listCtrl.GetItemText(mark, 0);
    EndDialog(IDOK);
}
