/*
 * Shows one text line and ties the OK button to its content through the change notification. The
 * caller sets caption, label and length message before the dialog runs, because they are read
 * while it starts up or when the limit is hit.
 */
#include "Selvorant/VelkoAdd.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {
// Strips the front only: "  ab " gives "ab ", and a line of nothing but blanks gives an empty
// text.
QString withoutLeadingWhiteSpace(const QString& text) {
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    return text.mid(lead);
}
}  // namespace

// The comma expression registers the templates before the base class receives the template number.
CVelkoAdd::CVelkoAdd(QWidget* parent) : Dialog((RegisterRuleWindowTemplates(), IDD_ADD_TEXT), parent) {
    onCommand(IDC_ADD_TEXT, EN_CHANGE, [this] { ApplyButtonRule(); });
    onCommand(IDC_ADD_TEXT, EN_MAXTEXT, [this] {
        AfxMessageBox(m_strLengthMessage + QString::number(kLimit) + QStringLiteral(" characters."),
                      MB_ICONINFORMATION);
    });
}

CVelkoAdd::~CVelkoAdd() = default;

void CVelkoAdd::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_ADD_TEXT, m_strText);
    dx.MaxChars(IDC_ADD_TEXT, m_strText, kLimit);
}

bool CVelkoAdd::OnInitDialog() {
    Dialog::OnInitDialog();
    SetWindowText(m_strCaption);
    if (GetDlgItem(IDC_ADD_LABEL)) SetDlgItemText(IDC_ADD_LABEL, m_strLabel);
    return true;
}

void CVelkoAdd::ApplyButtonRule() {
    m_strText = withoutLeadingWhiteSpace(GetDlgItemText(IDC_ADD_TEXT));
    if (m_strText.isEmpty()) {
        EnableDlgItem(IDOK, false);
        SetDlgItemText(IDC_ADD_TEXT, m_strText);
    } else {
        EnableDlgItem(IDOK, true);
    }
}
