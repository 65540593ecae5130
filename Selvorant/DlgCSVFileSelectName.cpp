#include "Selvorant/DlgCSVFileSelectName.h"

#include <QFile>

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

CDlgCSVFileSelectName::CDlgCSVFileSelectName(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_CSV_SELECT_NAME), parent) {}

CDlgCSVFileSelectName::~CDlgCSVFileSelectName() = default;

bool CDlgCSVFileSelectName::OnInitDialog() {
    SubclassDlgItem(IDC_RULE_LIST, &m_listCtrl);
    Dialog::OnInitDialog();
    m_listCtrl.InsertColumn(0, QStringLiteral("Sender"), LVCFMT_LEFT, 80);
    m_listCtrl.SetExtendedStyle(m_listCtrl.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    if (m_strFilePath.isEmpty()) {
        EndDialog(IDCANCEL);
        return true;
    }
    LoadFile();
    if (m_listCtrl.GetItemCount() > 0) EnableDlgItem(IDOK, true);
    return true;
}

void CDlgCSVFileSelectName::LoadFile() {
    QFile file(m_strFilePath);
    // A file that cannot be opened leaves the list empty and OK disabled: nothing to choose.
    if (!file.open(QIODevice::ReadOnly)) return;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), QString::fromUtf8(line));
    }
}

void CDlgCSVFileSelectName::OnOK() {
    if (m_listCtrl.GetSelectedCount() == 0) {
        AfxMessageBox(QStringLiteral("Please select any name from the list."), MB_ICONINFORMATION);
        return;
    }
    for (int row = m_listCtrl.GetNextItem(-1, LVNI_SELECTED); row >= 0;
         row = m_listCtrl.GetNextItem(row, LVNI_SELECTED))
        m_lstChosenNames << m_listCtrl.GetItemText(row, 0);
    EndDialog(IDOK);
}

int CDlgCSVFileSelectName::GetChosenNames(QStringList& names) const {
    names << m_lstChosenNames;
    return int(m_lstChosenNames.size());
}
