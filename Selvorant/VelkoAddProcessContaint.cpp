/*
 * Edits a list of texts in a list control, with the mode choosing between two sets of wording. The
 * rows live in the control while the dialog is open: they are loaded from the item list at
 * start-up and written back only on OK. Add, edit and remove all work from the control's selection
 * mark, and each ends by bringing the buttons in line with it. New and changed texts come from the
 * one-line entry dialog and must pass the duplicate check before they reach the control.
 */
#include "Selvorant/VelkoAddProcessContaint.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoAdd.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

// Both tables in wording() fill these fields by position, so a field added or moved here must be
// added or moved in each table.
struct CVelkoAddProcessContaint::Wording {
    const char* caption;
    const char* label;
    const char* addTip;
    const char* editTip;
    const char* removeTip;
    const char* addCaption;
    const char* editCaption;
    const char* entryLabel;
    const char* lengthMessage;
    const char* duplicate;
};

namespace {

// The letters A to Z against a to z; every other character exactly.
bool equalFoldingAsciiLetters(const QString& a, const QString& b) {
    // The folding replaces one character by one character, so texts of different length can never
    // be equal.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        // Shifts a capital into the small range: 'C' is 2 past 'A' and becomes 'c', 2 past 'a'.
        // Accented letters are left alone, so they must match in case.
        if (x >= u'A' && x <= u'Z') x = x - u'A' + u'a';
        if (y >= u'A' && y <= u'Z') y = y - u'A' + u'a';
        if (x != y) return false;
    }
    return true;
}

}  // namespace

const CVelkoAddProcessContaint::Wording& CVelkoAddProcessContaint::wording() const {
    static const Wording fileNameParts = {"Attachment File Name Content",
                                          "File Name Content List:",
                                          "Add file name containing",
                                          "Edit selected file name containing",
                                          "Remove selected file name containing",
                                          "Add Attachment File Name Content",
                                          "Edit Attachment File Name Content",
                                          "File Name Content:",
                                          "Length of file name containing should be less than ",
                                          "File name containing exist."};
    static const Wording subjects = {"Attachment Subject Content",
                                     "Subject Content List:",
                                     "Add subject",
                                     "Edit selected subject",
                                     "Remove subject",
                                     "Add Attachment Subject Content",
                                     "Edit Attachment Subject Content",
                                     "Subject Content:",
                                     "Length of Subject should be less than ",
                                     "Subject exist."};
    // Any mode other than Subjects gets the file-name wording.
    return m_nMode == Subjects ? subjects : fileNameParts;
}

CVelkoAddProcessContaint::CVelkoAddProcessContaint(int mode, QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_PROCESS_CONTENT), parent), m_nMode(mode) {
    onClicked(IDC_ITEM_ADD, [this] { OnAdd(); });
    onClicked(IDC_ITEM_EDIT, [this] { OnEdit(); });
    onClicked(IDC_ITEM_REMOVE, [this] { OnRemove(); });
    onClicked(IDOK, [this] { OnOkClicked(); });
    onNotify(IDC_SELECTED_FOLDERS, LVN_ITEMCHANGED, [this](NMHDR* header) {
        // Notifications that name no row carry a negative index and are skipped.
        if (reinterpret_cast<NMLISTVIEW*>(header)->iItem >= 0) ApplyButtonRule();
        return LRESULT(0);
    });
}

CVelkoAddProcessContaint::~CVelkoAddProcessContaint() = default;

void CVelkoAddProcessContaint::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_ITEM_ADD, m_btnAdd);
    dx.Control(IDC_ITEM_EDIT, m_btnEdit);
    dx.Control(IDC_ITEM_REMOVE, m_btnRemove);
}

bool CVelkoAddProcessContaint::OnInitDialog() {
    SubclassDlgItem(IDC_SELECTED_FOLDERS, &m_listCtrl);
    Dialog::OnInitDialog();
    const Wording& w = wording();
    SetWindowText(QString::fromLatin1(w.caption));
    SetDlgItemText(IDC_ITEM_LIST_LABEL, QString::fromLatin1(w.label));
    m_listCtrl.InsertColumn(
        0, QStringLiteral("Selected ") + QString::fromLatin1(w.label) + QStringLiteral(" List"), LVCFMT_LEFT,
        200);
    // Inserting at the current count appends, so the rows keep the order of the list.
    for (const QString& text : m_lstItems) m_listCtrl.InsertItem(m_listCtrl.GetItemCount(), text);
    if (m_listCtrl.GetItemCount() > 0) {
        // Selected state and selection mark are set separately: the state highlights the row, the
        // mark is what the buttons and handlers read.
        m_listCtrl.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
        m_listCtrl.SetSelectionMark(0);
    }
    ApplyButtonRule();
    // The button pointers start as null and are bound in DoDataExchange, so they can be used only
    // after the base start-up above.
    m_btnAdd->SetImage(202);
    m_btnAdd->SetTooltip(QString::fromLatin1(w.addTip));
    m_btnEdit->SetImage(226);
    m_btnEdit->SetTooltip(QString::fromLatin1(w.editTip));
    m_btnRemove->SetImage(230);
    m_btnRemove->SetTooltip(QString::fromLatin1(w.removeTip));
    return true;
}

void CVelkoAddProcessContaint::ApplyButtonRule() {
    const bool marked = m_listCtrl.GetSelectionMark() >= 0;
    EnableDlgItem(IDC_ITEM_EDIT, marked);
    EnableDlgItem(IDC_ITEM_REMOVE, marked);
}

// Goes through all rows even after a match, so two equal rows would bring up two messages.
bool CVelkoAddProcessContaint::IsUnique(const QString& text, int skip) {
    bool unique = true;
    for (int row = 0; row < m_listCtrl.GetItemCount(); ++row) {
        if (row == skip || !equalFoldingAsciiLetters(m_listCtrl.GetItemText(row, 0), text)) continue;
        MessageBox(QString::fromLatin1(wording().duplicate), QString(), MB_OK);
        unique = false;
    }
    return unique;
}

void CVelkoAddProcessContaint::OnAdd() {
    const Wording& w = wording();
    CVelkoAdd entry(this);
    entry.SetLengthMessage(QString::fromLatin1(w.lengthMessage));
    entry.SetCaption(QString::fromLatin1(w.addCaption));
    entry.SetLabel(QString::fromLatin1(w.entryLabel));
    if (entry.DoModal() == IDOK && !entry.m_strText.isEmpty()) {
        const int mark = m_listCtrl.GetSelectionMark();
        // With row 1 marked the new text becomes row 2; with no mark it goes to the end.
        const int index = mark >= 0 ? mark + 1 : m_listCtrl.GetItemCount();
        // A skip of -1 matches no row, so the new text is compared with the whole list. A
        // duplicate is dropped after its message, and the entry dialog is not shown again.
        if (IsUnique(entry.m_strText, -1)) {
            m_listCtrl.InsertItem(index, entry.m_strText);
            m_listCtrl.SetItemState(index, LVIS_SELECTED, LVIS_SELECTED);
            m_listCtrl.SetSelectionMark(index);
        }
    }
    ApplyButtonRule();
}

void CVelkoAddProcessContaint::OnEdit() {
    const int mark = m_listCtrl.GetSelectionMark();
    if (mark < 0) return;
    const Wording& w = wording();
    CVelkoAdd entry(this);
    entry.SetLengthMessage(QString::fromLatin1(w.lengthMessage));
    entry.SetCaption(QString::fromLatin1(w.editCaption));
    entry.SetLabel(QString::fromLatin1(w.entryLabel));
    entry.m_strText = m_listCtrl.GetItemText(mark, 0);
    // The edited row is left out of the comparison; otherwise changing only its case, "report" to
    // "Report", or confirming it unchanged would count as a duplicate.
    if (entry.DoModal() == IDOK && !entry.m_strText.isEmpty() && IsUnique(entry.m_strText, mark))
        m_listCtrl.SetItemText(mark, 0, entry.m_strText);
    ApplyButtonRule();
}

void CVelkoAddProcessContaint::OnRemove() {
    const int mark = m_listCtrl.GetSelectionMark();
    if (mark >= 0) {
        m_listCtrl.DeleteItem(mark);
        const int count = m_listCtrl.GetItemCount();
        if (count > 0) {
            // The mark stays at the same position, which now holds the following row, or moves to
            // the new last row. Of three rows, removing row 0 marks row 0 again; removing row 2
            // leaves two and marks row 1.
            const int next = mark < count ? mark : count - 1;
            m_listCtrl.SetItemState(next, LVIS_SELECTED, LVIS_SELECTED);
            m_listCtrl.SetSelectionMark(next);
        } else {
            // Without a row the mark must be negative, as that is what disables edit and remove.
            m_listCtrl.SetSelectionMark(-1);
        }
    }
    ApplyButtonRule();
}

void CVelkoAddProcessContaint::OnOkClicked() {
    // The stored items are replaced only here, so leaving the dialog any other way keeps the list
    // it was given.
    m_lstItems.clear();
    for (int row = 0; row < m_listCtrl.GetItemCount(); ++row) m_lstItems << m_listCtrl.GetItemText(row, 0);
    EndDialog(IDOK);
}
