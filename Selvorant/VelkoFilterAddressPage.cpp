/*
 * Moves one address list between a rule and its tab; the Layout handed in picks the controls, the
 * flag bit and the string member of ST_FILTER_PAGE. LoadFromRule fills the rows, the buttons
 * change the rows only, and SaveToRule writes them back, so edits reach the rule on save and not
 * before. Enabling ties the controls to the check box.
 */
#include "Selvorant/VelkoFilterAddressPage.h"

#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/SelvorantApp.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "common/outlook/OrbanelOutlookFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {
// Joins the rows on save and splits them on load, so an address holding this text would come back
// as two rows.
const QString kSeparator = QStringLiteral("<orb>");
}  // namespace

// The base reads layout before it is moved into m_layout; the body must use m_layout from then on.
// addIds needs at least one id, because front() is called on it.
CVelkoFilterAddressPage::CVelkoFilterAddressPage(Layout layout)
    : PropertyPage(layout.templateId, QString::fromLatin1(layout.caption)), m_layout(std::move(layout)) {
    onClicked(m_layout.flagId, [this] { Enabling(); });
    onClicked(m_layout.addIds.front(), [this] { AddFromAddressBook(); });
    onClicked(m_layout.removeId, [this] { Remove(); });
}

CVelkoFilterAddressPage::~CVelkoFilterAddressPage() = default;

void CVelkoFilterAddressPage::DoDataExchange(DataExchange& dx) { dx.Check(m_layout.flagId, m_bListFlag); }

bool CVelkoFilterAddressPage::OnInitDialog() {
    SubclassDlgItem(IDC_FILTER_ADDRESS_LIST, &m_listAddresses);
    PropertyPage::OnInitDialog();
    m_listAddresses.m_nLockedColumn = -1;
    m_listAddresses.m_nMinColumnWidth = 30;
    m_listAddresses.InsertColumn(0, QString::fromLatin1(m_layout.column), LVCFMT_LEFT, 250);
    LoadFromRule();
    auto* add = item<Button>(m_layout.addIds.front());
    add->SetImage(IDI_LIST_ADD);
    add->SetTooltip(QString::fromLatin1(m_layout.addTip));
    auto* remove = item<Button>(m_layout.removeId);
    remove->SetImage(IDI_LIST_REMOVE);
    remove->SetTooltip(QString::fromLatin1(m_layout.removeTip));
    if (m_listAddresses.GetItemCount() > 0 && m_listAddresses.GetSelectionMark() < 0) Mark(0);
    return true;
}

QStringList CVelkoFilterAddressPage::SplitItems(const QString& text) {
    return text.split(kSeparator, Qt::KeepEmptyParts);
}

// With the bit clear no rows are shown, whatever the stored text holds. Empty items are skipped:
// "a<orb><orb>b" gives the two rows a and b.
void CVelkoFilterAddressPage::LoadFromRule() {
    m_listAddresses.DeleteAllItems();
    const ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    const ST_FILTER_PAGE& filter = rule->filterPage;
    m_bListFlag = (filter.filterFlags & m_layout.bit) ? 1 : 0;
    UpdateData(false);
    if (m_bListFlag) {
        for (const QString& address : SplitItems(filter.*m_layout.list))
            if (!address.isEmpty()) m_listAddresses.InsertItem(m_listAddresses.GetItemCount(), address);
    }
    Enabling();
}

void CVelkoFilterAddressPage::SaveToRule() {
    UpdateData(true);
    ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    ST_FILTER_PAGE& filter = rule->filterPage;
    QString& list = filter.*m_layout.list;
    // Cleared before the flag is tested, so saving with the box unticked also drops the stored
    // addresses.
    list.clear();
    if (!m_bListFlag) {
        // Touches this page's bit alone: flags 0x45 with bit 0x40 become 0x05, and the other tabs'
        // settings stay.
        filter.filterFlags &= ~m_layout.bit;
        return;
    }
    filter.filterFlags |= m_layout.bit;
    QStringList rows;
    for (int row = 0; row < m_listAddresses.GetItemCount(); ++row)
        rows << m_listAddresses.GetItemText(row, 0);
    list = rows.join(kSeparator);
}

void CVelkoFilterAddressPage::Enabling() {
    // Asks the control itself, since m_bListFlag is only as fresh as the last UpdateData.
    const bool on = IsDlgButtonChecked(m_layout.flagId) == 1;
    EnableDlgItem(IDC_FILTER_ADDRESS_LIST, on);
    for (int id : m_layout.addIds) EnableDlgItem(id, on);
    EnableDlgItem(m_layout.removeId, on && m_listAddresses.GetItemCount() > 0);
}

void CVelkoFilterAddressPage::AddFromAddressBook() {
    CSelvorantApp* app = CSelvorantApp::GetApp();
    if (app && app->m_pOutlookFile) {
        app->m_pOutlookFile->ownerWindow = GetSafeHwnd();
        QStringList picked;
        if (app->m_pOutlookFile->SelectAddresses(GetSafeHwnd(), picked) == 1) AppendAddresses(picked);
    } else {
        MessageBox(app ? app->m_strLogonMessage : QString());
    }
    AfterAdding();
}

void CVelkoFilterAddressPage::AppendAddresses(const QStringList& texts) {
    for (const QString& text : texts) {
        if (text.isEmpty()) continue;
        bool listed = false;
        // Rows added earlier in this same call are compared too, so a text repeated within texts
        // is inserted once.
        for (int row = 0; row < m_listAddresses.GetItemCount() && !listed; ++row)
            listed = m_listAddresses.GetItemText(row, 0) == text;
        if (!listed) m_listAddresses.InsertItem(m_listAddresses.GetItemCount(), text);
    }
}

void CVelkoFilterAddressPage::AfterAdding() {
    const int count = m_listAddresses.GetItemCount();
    EnableDlgItem(m_layout.removeId, count > 0);
    if (count > 0 && m_listAddresses.GetSelectionMark() < 0) Mark(0);
}

// Deletes the selected rows, or row 0 when none is selected, then marks a neighbour so that
// repeated clicks work down the list.
void CVelkoFilterAddressPage::Remove() {
    int deleted = -1;
    const int selected = m_listAddresses.GetSelectedCount();
    if (selected > 0) {
        for (int i = 0; i < selected; ++i) {
            // The search restarts at -1 because each deletion shifts the rows below. With rows 1
            // and 3 of five selected, it deletes 1, then 2 (the former 3), and marks row 2, the
            // former 4.
            deleted = m_listAddresses.GetNextItem(-1, LVNI_SELECTED);
            m_listAddresses.DeleteItem(deleted);
        }
    } else if (m_listAddresses.GetItemCount() > 0) {
        deleted = 0;
        m_listAddresses.DeleteItem(0);
    }
    const int count = m_listAddresses.GetItemCount();
    EnableDlgItem(m_layout.removeId, count > 0);
    // deleted equals count when the last row went, and the mark then wraps to row 0.
    if (count > 0 && deleted >= 0) Mark(deleted == count ? 0 : deleted);
}

void CVelkoFilterAddressPage::Mark(int row) {
    m_listAddresses.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_listAddresses.SetSelectionMark(row);
}
