/*
 * Proposes a free rule name when the dialog opens and checks what the user leaves in the field on
 * OK. A refused name returns without EndDialog, so the dialog stays open for another try.
 */
#include "Selvorant/DlgUniqueRuleName.h"

#include "Selvorant/RuleTemplates.h"
#include "common/rules/RuleDatabase.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

// The comma operator registers the templates before the base class receives the template's number.
CDlgUniqueRuleName::CDlgUniqueRuleName(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_UNIQUE_RULE_NAME), parent) {}

CDlgUniqueRuleName::~CDlgUniqueRuleName() = default;

QString CDlgUniqueRuleName::MakeUniqueName(int number) const {
    return CRuleDatabase::UniqueName(m_lstExistingNames, QStringLiteral("New Rule"), number);
}

void CDlgUniqueRuleName::DoDataExchange(DataExchange& dx) { dx.Text(IDC_RULE_NAME, m_strRuleName); }

bool CDlgUniqueRuleName::OnInitDialog() {
    m_strRuleName = MakeUniqueName(0);
    return Dialog::OnInitDialog();
}

void CDlgUniqueRuleName::OnOK() {
    const QString name = GetDlgItemText(IDC_RULE_NAME).trimmed();
    if (name.isEmpty()) {
        AfxMessageBox(QStringLiteral("Please enter rule name."), MB_ICONINFORMATION);
        return;
    }
    // The trimmed text goes back into the field first, so the user sees exactly the name being
    // compared.
    SetDlgItemText(IDC_RULE_NAME, name);
    if (m_lstExistingNames.contains(name, Qt::CaseSensitive)) {
        AfxMessageBox(QStringLiteral("A rule with this name already exist. Please use another name."),
                      MB_ICONINFORMATION);
        return;
    }
    m_strRuleName = name;
    EndDialog(IDOK);
}
