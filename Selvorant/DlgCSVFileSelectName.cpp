/*
 * Shows the lines of a text file as rows and hands back the selected ones. The path must be set
 * before the dialog opens, because the file is read during initialisation; the chosen names are
 * there once OK has been accepted.
 */
#include "Selvorant/DlgCSVFileSelectName.h"

#include <QFile>

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

// The comma expression registers the templates before the base class receives the number; the
// constructor body would run too late for that.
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
    const QString problem = LoadFile();
    if (!problem.isEmpty()) {
        AfxMessageBox(problem, MB_ICONINFORMATION);
        EndDialog(IDCANCEL);
        return true;
    }
    if (m_listCtrl.GetItemCount() > 0) EnableDlgItem(IDOK, true);
    return true;
}

QString CDlgCSVFileSelectName::LoadFile() {
    QFile file(m_strFilePath);
    const QString unreadable = QStringLiteral("The file \"%1\" cannot be read.").arg(m_strFilePath);
    if (!file.open(QIODevice::ReadOnly)) return unreadable;
    // Lines are collected first and inserted only after the whole file was read, so a failure
    // halfway leaves no rows behind.
    QStringList lines;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (file.error() != QFileDevice::NoError) return unreadable;
        // A NUL byte never occurs in a text of addresses: this is some other kind of file.
        if (line.contains('\0'))
            return QStringLiteral("The file \"%1\" is not a text file.").arg(m_strFilePath);
        // The order matters: "a\r\n" loses "\n" and then "\r". Testing for "\r" first would miss
        // it.
        if (line.endsWith('\n')) line.chop(1);
        if (line.endsWith('\r')) line.chop(1);
        if (!line.isEmpty()) lines << QString::fromUtf8(line);
    }
    for (const QString& line : lines) m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), line);
    return {};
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

// The result counts only the lines added here: with two names already in the list and three
// chosen, the list holds five and the result is 3.
int CDlgCSVFileSelectName::GetChosenNames(QStringList& names) const {
    names << m_lstChosenNames;
    return int(m_lstChosenNames.size());
}
