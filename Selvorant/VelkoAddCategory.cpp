/*
 * Edits one category as two texts, a name and a run of bracketed patterns. While the user types,
 * the change handlers only decide whether OK is enabled; the patterns themselves are parsed when
 * OK is pressed. The parse splits the text into the pattern list that the getters hand out, so
 * that list is filled only after a check has run.
 */
#include "Selvorant/VelkoAddCategory.h"

#include "Selvorant/RuleTemplates.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

const QString kFileTypeFormReason = QStringLiteral("Please provide file type as: <*.txt>");
const QString kFileTypeCharacterReason =
    QStringLiteral("A file type cannot contain any of the following characters: \r\n\\/:*?\"<>|");
const QString kFileTypeDotReason =
    QStringLiteral("Please do not put \" . \"  between file extension and  \">\".");
const QString kFileTypeBlankReason =
    QStringLiteral("Please do not leave any \" space \" between file extension and  \">\".");

namespace {

QString withoutLeadingWhiteSpace(const QString& text) {
    qsizetype lead = 0;
    while (lead < text.size() && text[lead].isSpace()) ++lead;
    return text.mid(lead);
}

QString fault(const QString& text, const QString& reason) {
    return QStringLiteral("Incorrect file Type \"") + text + QStringLiteral("\" \n") + reason;
}

}  // namespace

CVelkoAddCategory::CVelkoAddCategory(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_ADD_CATEGORY), parent) {
    onCommand(IDC_CATEGORY_NAME, EN_CHANGE, [this] { ApplyButtonRule(); });
    onCommand(IDC_FILE_TYPES, EN_CHANGE, [this] { ApplyButtonRule(); });
}

CVelkoAddCategory::~CVelkoAddCategory() = default;

void CVelkoAddCategory::SetCategory(const QString& name, const QString& fileTypes) {
    m_strCategoryName = name;
    m_strFileTypeText = fileTypes;
}

// Appends to the caller's list and does not clear it first, while the name is overwritten.
void CVelkoAddCategory::GetCategory(QString& name, QStringList& fileTypes) const {
    name = m_strCategoryName;
    fileTypes << m_lstFileTypes;
}

void CVelkoAddCategory::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_CATEGORY_NAME, m_strCategoryName);
    dx.Text(IDC_FILE_TYPES, m_strFileTypeText);
}

bool CVelkoAddCategory::OnInitDialog() {
    Dialog::OnInitDialog();
    // A name set beforehand marks an existing category, so the caption changes from the template's
    // own.
    if (!m_strCategoryName.isEmpty()) SetWindowText(QStringLiteral("Edit category"));
    return true;
}

void CVelkoAddCategory::ApplyButtonRule() {
    const QString name = withoutLeadingWhiteSpace(GetDlgItemText(IDC_CATEGORY_NAME));
    const QString types = withoutLeadingWhiteSpace(GetDlgItemText(IDC_FILE_TYPES));
    if (!name.isEmpty() && !types.isEmpty()) {
        EnableDlgItem(IDOK, true);
        return;
    }
    EnableDlgItem(IDOK, false);
    // A box is emptied only when it holds blanks; without the second test, an already empty box
    // would be written again from its own change handler.
    if (name.isEmpty() && !GetDlgItemText(IDC_CATEGORY_NAME).isEmpty())
        SetDlgItemText(IDC_CATEGORY_NAME, QString());
    if (types.isEmpty() && !GetDlgItemText(IDC_FILE_TYPES).isEmpty())
        SetDlgItemText(IDC_FILE_TYPES, QString());
}

// Consumes the text one bracket pair at a time and stops at the first fault. "<*.txt> <*.Doc>"
// yields "<*.txt>", leaves "<*.Doc>" as the rest, and ends when the rest is empty.
QString CVelkoAddCategory::CheckFileTypes() {
    m_lstFileTypes.clear();
    QString rest = m_strFileTypeText;
    while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
    if (rest.isEmpty()) return QStringLiteral("Please enter file type.");
    while (!rest.isEmpty()) {
        const qsizetype open = rest.indexOf(QLatin1Char('<'));
        const qsizetype close = rest.indexOf(QLatin1Char('>'));
        // Only blanks may stand before a bracket: "txt<*.doc>" is refused, quoting "txt".
        if (open >= 0 && !rest.left(open).trimmed().isEmpty())
            return fault(rest.left(open).trimmed(), kFileTypeFormReason);
        if (open < 0 || close < 0 || open > close) return fault(rest, kFileTypeFormReason);
        const QString pattern = withoutLeadingWhiteSpace(rest.mid(open + 1, close - open - 1));
        // Stored before the tests below, so after a fault the list still holds the good patterns
        // and the faulty one.
        m_lstFileTypes << QLatin1Char('<') + pattern + QLatin1Char('>');
        // "*." alone has two characters and is refused; "*.c" is the shortest form that passes.
        if (pattern.size() <= 2 || !pattern.startsWith(QStringLiteral("*.")))
            return fault(pattern, kFileTypeFormReason);
        const QString extension = pattern.mid(2);
        // This also catches a forgotten closing bracket: "<*.a<*.b>" gives the extension "a<*.b",
        // which contains forbidden characters.
        for (QChar c : QStringLiteral("\\/:*?\"<>|"))
            if (extension.contains(c)) return fault(pattern, kFileTypeCharacterReason);
        // The extension has at least one character here, so the -1 for "no dot" cannot equal the
        // last position. "tar.gz" passes (3 against 5), "txt." does not (3 against 3).
        if (extension.lastIndexOf(QLatin1Char('.')) == extension.size() - 1)
            return fault(pattern, kFileTypeDotReason);
        if (extension.lastIndexOf(QLatin1Char(' ')) == extension.size() - 1)
            return fault(pattern, kFileTypeBlankReason);
        rest = rest.mid(close + 1).trimmed();
    }
    return {};
}

void CVelkoAddCategory::OnOK() {
    // The check reads the member text, so the boxes must be copied into the members first.
    UpdateData(true);
    const QString message = CheckFileTypes();
    if (message.isEmpty()) {
        EndDialog(IDOK);
        return;
    }
    // Drops the partial result of the failed check; the dialog stays open for a correction.
    m_lstFileTypes.clear();
    AfxMessageBox(message, MB_ICONINFORMATION);
}
