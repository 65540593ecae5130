/*
 * Edits a rule's file-type categories, using the list control as the working copy. LoadFromRule
 * copies the categories into rows, the button handlers change rows only, and SaveToRule rebuilds
 * the whole set from them. The include or exclude choice is one value on the page but is stored in
 * each category. Edit and remove act on the selection mark, so code that changes rows or the mark
 * ends by letting ButtonRule refresh those two buttons.
 */
#include "Selvorant/VelkoFilterBlockPage.h"

#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/VelkoAddCategory.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "common/windows/ButtonLooks.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {

// Leading blanks stay. A name made of blanks alone comes back empty, which the callers take as no
// name and leave the list as it was.
QString withoutTrailingWhiteSpace(QString text) {
    while (!text.isEmpty() && text.back().isSpace()) text.chop(1);
    return text;
}

}  // namespace

CVelkoFilterBlockPage::CVelkoFilterBlockPage()
    : PropertyPage(IDD_FILTER_BLOCK, QStringLiteral("Include/Exclude file types")) {
    onClicked(IDC_BLOCK_ADD, [this] { AddCategory(); });
    onClicked(IDC_BLOCK_EDIT, [this] { EditCategory(); });
    onClicked(IDC_BLOCK_REMOVE, [this] { RemoveCategory(); });
    // Clicking another row changes its state, which keeps the edit and remove buttons in line with
    // the mark.
    onNotify(IDC_BLOCK_LIST, LVN_ITEMCHANGED, [this](NMHDR*) {
        ButtonRule();
        return LRESULT(0);
    });
}

CVelkoFilterBlockPage::~CVelkoFilterBlockPage() = default;

void CVelkoFilterBlockPage::DoDataExchange(DataExchange& dx) { dx.Radio(IDC_BLOCK_INCLUDE, m_nExclude); }

bool CVelkoFilterBlockPage::OnInitDialog() {
    SubclassDlgItem(IDC_BLOCK_LIST, &m_listCategories);
    PropertyPage::OnInitDialog();
    m_listCategories.m_nLockedColumn = -1;
    m_listCategories.m_nMinColumnWidth = 30;
    m_listCategories.InsertColumn(0, QStringLiteral("Category Name"), LVCFMT_LEFT, 90);
    m_listCategories.InsertColumn(1, QStringLiteral("File Type"), LVCFMT_LEFT, 80);
    m_listCategories.SetExtendedStyle(m_listCategories.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    LoadFromRule();
    SetButtonLooks(*this, {{IDC_BLOCK_ADD, IDI_LIST_ADD, "Add category"},
                           {IDC_BLOCK_EDIT, IDI_LIST_EDIT, "Edit selected category"},
                           {IDC_BLOCK_REMOVE, IDI_LIST_REMOVE, "Remove selected category"}});
    // Gives the edit and remove buttons a row to act on as soon as the tab opens.
    if (m_listCategories.GetItemCount() > 0 && m_listCategories.GetSelectionMark() < 0) MarkRow(0);
    return true;
}

QStringList CVelkoFilterBlockPage::SplitFileTypes(const QString& text) {
    QStringList types;
    QString rest = text;
    while (!rest.isEmpty()) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        // Covers both no comma and a comma in front. "*.doc,*.xls" gives two types; "a,,b" gives
        // "a" and then ",b" as one type; "a," gives just "a", because the rest is empty and the
        // loop ends.
        if (comma <= 0) {
            types << rest;
            break;
        }
        types << rest.left(comma);
        rest = rest.mid(comma + 1);
    }
    return types;
}

void CVelkoFilterBlockPage::LoadFromRule() {
    m_listCategories.DeleteAllItems();
    const ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    BlockPageList categories;
    rule->filterPage.CopyBlockPages(categories);
    for (const ST_FILTER_BLOCK_PAGE& category : categories) {
        const int row = m_listCategories.InsertItem(m_listCategories.GetItemCount(), category.categoryName);
        m_listCategories.SetItemText(row, 1, category.fileTypes.join(QLatin1Char(',')));
    }
    // The first category speaks for all, as SaveToRule writes one value to each. With no
    // categories the page keeps the choice it had.
    if (!categories.empty()) m_nExclude = categories.front().exclude;
    UpdateData(false);
    ButtonRule();
}

// Replaces the rule's categories as a whole, so a row removed on the page is gone from the rule.
// The choice travels inside the categories; with no rows there is none to carry it.
void CVelkoFilterBlockPage::SaveToRule() {
    UpdateData(true);
    ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    BlockPageList categories;
    for (int row = 0; row < m_listCategories.GetItemCount(); ++row) {
        ST_FILTER_BLOCK_PAGE category;
        category.SetFields(m_listCategories.GetItemText(row, 0),
                           SplitFileTypes(m_listCategories.GetItemText(row, 1)), m_nExclude);
        categories.push_back(category);
    }
    rule->filterPage.SetBlockPages(&categories);
}

void CVelkoFilterBlockPage::ButtonRule() {
    // Tests the mark and not the selected state, since EditCategory and RemoveCategory read their
    // row from the mark.
    const bool on = m_listCategories.GetItemCount() > 0 && m_listCategories.GetSelectionMark() >= 0;
    EnableDlgItem(IDC_BLOCK_EDIT, on);
    EnableDlgItem(IDC_BLOCK_REMOVE, on);
}

void CVelkoFilterBlockPage::MarkRow(int row) {
    m_listCategories.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listCategories.SetSelectionMark(row);
    // The state change above can already run ButtonRule through the notification while the old
    // mark still stands, so it runs again once the new mark is set.
    ButtonRule();
}

void CVelkoFilterBlockPage::AddCategory() {
    CVelkoAddCategory dialog(this);
    if (dialog.DoModal() == IDOK) {
        QString name;
        QStringList types;
        dialog.GetCategory(name, types);
        name = withoutTrailingWhiteSpace(name);
        // An empty name adds no row, even though the dialog was confirmed.
        if (!name.isEmpty()) {
            const int row = m_listCategories.InsertItem(m_listCategories.GetItemCount(), name);
            m_listCategories.SetItemText(row, 1, dialog.GetFileTypesText());
        }
    }
    ButtonRule();
    if (m_listCategories.GetItemCount() > 0 && m_listCategories.GetSelectionMark() < 0) MarkRow(0);
}

void CVelkoFilterBlockPage::EditCategory() {
    const int row = m_listCategories.GetSelectionMark();
    // The mark is checked against the row count before use, because it may be -1 or lie past the
    // end.
    if (row >= 0 && row < m_listCategories.GetItemCount()) {
        CVelkoAddCategory dialog(this);
        // The dialog reads patterns written one after the other; a row keeps a stored
        // category's types joined with ",", which the dialog would refuse.
        dialog.SetCategory(m_listCategories.GetItemText(row, 0),
                           SplitFileTypes(m_listCategories.GetItemText(row, 1)).join(QString()));
        if (dialog.DoModal() == IDOK) {
            QString name;
            QStringList types;
            dialog.GetCategory(name, types);
            name = withoutTrailingWhiteSpace(name);
            const QString typesText = dialog.GetFileTypesText();
            // Name and types must both be present, or the row keeps its old texts; a confirmed
            // edit can't blank out a category.
            if (!name.isEmpty() && !typesText.isEmpty()) {
                m_listCategories.SetItemText(row, 0, name);
                m_listCategories.SetItemText(row, 1, typesText);
            }
        }
    }
    ButtonRule();
}

void CVelkoFilterBlockPage::RemoveCategory() {
    const int row = m_listCategories.GetSelectionMark();
    if (row >= 0 && row < m_listCategories.GetItemCount()) {
        // The following row moves up into the freed index. Removing row 1 of three marks row 1,
        // the former row 2; removing row 2 leaves two rows and marks row 0. When the last row
        // goes, ButtonRule alone runs and disables both buttons.
        m_listCategories.DeleteItem(row);
        ButtonRule();
        const int count = m_listCategories.GetItemCount();
        if (count > 0) MarkRow(row < count ? row : 0);
        return;
    }
    ButtonRule();
}
