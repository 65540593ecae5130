/*
 * Carries the general filters between a rule and the tab's controls. LoadFromRule decodes the flag
 * word into check-box members, splits the subject and name-part texts into lists and fills the
 * size rows; SaveToRule does the reverse. In between, the handlers change only members and rows.
 * Each of the two text lists exists twice: the string list is what gets edited and saved, while
 * the comma-joined string is what the page shows and what decides the button captions.
 * OptionsEnabling applies the master switch to the controls under it.
 */
#include "Selvorant/VelkoFilterGeneralPage.h"

#include <initializer_list>

#include "Selvorant/ArchiveFilterTemplates.h"
#include "Selvorant/DlgFileSize.h"
#include "Selvorant/VelkoAddProcessContaint.h"
#include "Selvorant/VelkoFilterSheet.h"
#include "common/windows/ButtonLooks.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {

// Used both to split and to join the stored texts, so an item that contains it would load as two.
const QString kSeparator = QStringLiteral("<orb>");

// Bits 0 to 5 of filterFlags. SaveToRule builds them afresh on each save, so a bit it doesn't set
// is cleared.
constexpr std::int32_t kByOptions = 0x01;
constexpr std::int32_t kSubjects = 0x02;
constexpr std::int32_t kNameParts = 0x04;
constexpr std::int32_t kEmbedded = 0x08;
constexpr std::int32_t kSecured = 0x10;
constexpr std::int32_t kSizeRanges = 0x20;
// The two bits this page must carry over unchanged, because CVelkoFilterAddressPage keeps its flag
// in the same word.
constexpr std::int32_t kSendersAndRecipients = 0xC0;

// A decimal integer up to the first non-digit; 0 when there is none.
std::int32_t leadingNumber(const QString& text) {
    // Wider than the result so that one more digit can't overflow before the clamp. "12 Kb" gives
    // 12, "3000000000" gives 2147483647, and "-5" or an empty text gives 0, so the result is never
    // negative.
    std::int64_t value = 0;
    for (QChar c : text) {
        if (!c.isDigit()) break;
        value = std::min<std::int64_t>(value * 10 + c.digitValue(), INT32_MAX);
    }
    return std::int32_t(value);
}

}  // namespace

CVelkoFilterGeneralPage::CVelkoFilterGeneralPage()
    : PropertyPage(IDD_FILTER_GENERAL, QStringLiteral("General")) {
    onClicked(IDC_FILTER_BY_OPTIONS, [this] { OptionsEnabling(); });
    // The edit button needs its box both ticked and enabled, since OptionsEnabling disables the
    // box while the master switch is off.
    onClicked(IDC_FILTER_SUBJECT, [this] {
        EnableDlgItem(IDC_FILTER_SUBJECT_EDIT, IsDlgButtonChecked(IDC_FILTER_SUBJECT) == 1 &&
                                                   ownEnabled(GetDlgItem(IDC_FILTER_SUBJECT)));
    });
    onClicked(IDC_FILTER_NAME_PART, [this] {
        EnableDlgItem(IDC_FILTER_NAME_PART_EDIT, IsDlgButtonChecked(IDC_FILTER_NAME_PART) == 1 &&
                                                     ownEnabled(GetDlgItem(IDC_FILTER_NAME_PART)));
    });
    // Adding depends on the box alone; editing and removing also need a marked row, which
    // RangeButtons checks.
    onClicked(IDC_FILTER_SIZE, [this] {
        const bool on = IsDlgButtonChecked(IDC_FILTER_SIZE) == 1 && ownEnabled(GetDlgItem(IDC_FILTER_SIZE));
        EnableDlgItem(IDC_FILTER_SIZE_LIST, on);
        EnableDlgItem(IDC_FILTER_SIZE_ADD, on);
        RangeButtons();
    });
    // Each call pairs a mode with the matching list and its shown text; both are passed by
    // reference and replaced on OK.
    onClicked(IDC_FILTER_SUBJECT_EDIT, [this] { EditItems(1, m_lstSubjects, m_strSubjects); });
    onClicked(IDC_FILTER_NAME_PART_EDIT, [this] { EditItems(0, m_lstNameParts, m_strNameParts); });
    onClicked(IDC_FILTER_SIZE_ADD, [this] { AddRange(); });
    onClicked(IDC_FILTER_SIZE_EDIT, [this] { EditRange(); });
    onClicked(IDC_FILTER_SIZE_REMOVE, [this] { RemoveRange(); });
    onNotify(IDC_FILTER_SIZE_LIST, LVN_ITEMCHANGED, [this](NMHDR*) {
        RangeButtons();
        return LRESULT(0);
    });
}

CVelkoFilterGeneralPage::~CVelkoFilterGeneralPage() = default;

// The string lists take no part in this exchange. A change to them shows up only after the joined
// string is rebuilt and UpdateData(false) is called.
void CVelkoFilterGeneralPage::DoDataExchange(DataExchange& dx) {
    dx.Text(IDC_FILTER_SUBJECT_TEXT, m_strSubjects);
    dx.Text(IDC_FILTER_NAME_PART_TEXT, m_strNameParts);
    dx.Check(IDC_FILTER_EMBEDDED, m_bEmbedded);
    dx.Check(IDC_FILTER_SUBJECT, m_bSubjects);
    dx.Check(IDC_FILTER_NAME_PART, m_bNameParts);
    dx.Check(IDC_FILTER_SECURED, m_bSecured);
    dx.Check(IDC_FILTER_SIZE, m_bSizes);
    dx.Check(IDC_FILTER_BY_OPTIONS, m_bOptions);
}

bool CVelkoFilterGeneralPage::OnInitDialog() {
    SubclassDlgItem(IDC_FILTER_SIZE_LIST, &m_listSizes);
    PropertyPage::OnInitDialog();
    m_listSizes.m_nMinColumnWidth = 30;
    m_listSizes.InsertColumn(0, QStringLiteral("Min File Size (Kb)"), LVCFMT_LEFT, 100);
    m_listSizes.InsertColumn(1, QStringLiteral("Max File Size (Kb)"), LVCFMT_LEFT, 100);
    m_listSizes.SetExtendedStyle(m_listSizes.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    // The columns must exist by now, as the size rows fill both of them.
    LoadFromRule();
    SetButtonLooks(*this, {{IDC_FILTER_SIZE_ADD, IDI_LIST_ADD, "Add file size"},
                           {IDC_FILTER_SIZE_EDIT, IDI_LIST_EDIT, "Edit file size"},
                           {IDC_FILTER_SIZE_REMOVE, IDI_LIST_REMOVE, "Remove selected file size"}});
    // LoadFromRule returns before setting the captions when there is no rule, so they are set here
    // as well.
    ListButtonCaptions();
    return true;
}

QStringList CVelkoFilterGeneralPage::SplitItems(const QString& text) {
    QString rest = text;
    while (!rest.isEmpty() && rest.back().isSpace()) rest.chop(1);
    QStringList items;
    while (!rest.isEmpty()) {
        // "a<orb>b" gives a and b, and a closing separator adds no empty item. "a<orb><orb>b"
        // gives "a" and "<orb>b", because the second search finds the separator at position 0.
        // CVelkoFilterAddressPage::SplitItems differs: it keeps empty items and splits at each
        // separator.
        const qsizetype at = rest.indexOf(kSeparator);
        if (at <= 0) {
            items.append(rest);
            break;
        }
        items.append(rest.left(at));
        rest = rest.mid(at + kSeparator.size());
    }
    return items;
}

// Rows and lists are emptied before the rule is looked up, so a tab without a rule shows none left
// from an earlier load.
void CVelkoFilterGeneralPage::LoadFromRule() {
    m_listSizes.DeleteAllItems();
    m_lstSubjects.clear();
    m_lstNameParts.clear();
    const ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    const ST_FILTER_PAGE& filter = rule->filterPage;
    QString subjects;
    QString nameParts;
    filter.DecodeFlags(m_bOptions, m_bSubjects, m_bNameParts, m_bEmbedded, m_bSecured, m_bSizes, subjects,
                       nameParts);
    m_lstSubjects = SplitItems(subjects);
    m_lstNameParts = SplitItems(nameParts);
    // The commas are for display. Nothing splits this text again, so an item may itself contain a
    // comma.
    m_strSubjects = m_lstSubjects.join(QLatin1Char(','));
    m_strNameParts = m_lstNameParts.join(QLatin1Char(','));
    if (m_bSizes) {
        SizeRangeList ranges;
        filter.CopySizeRanges(ranges);
        for (const ST_FILTER_FILE_SIZE_RANGE& range : ranges) {
            const int row =
                m_listSizes.InsertItem(m_listSizes.GetItemCount(), QString::asprintf("%d", range.minSize));
            m_listSizes.SetItemText(row, 1, QString::asprintf("%d", range.maxSize));
        }
    }
    // Must come before OptionsEnabling, which reads the check boxes and not the members.
    UpdateData(false);
    OptionsEnabling();
    ListButtonCaptions();
}

// Collects the controls first, then rewrites the flag word and those texts and ranges whose boxes
// are ticked.
void CVelkoFilterGeneralPage::SaveToRule() {
    UpdateData(true);
    ST_RULE_INFO* rule = RuleOfFilterTab(this);
    if (!rule) return;
    ST_FILTER_PAGE& filter = rule->filterPage;
    // Starts from the two address bits alone. A word of 0xC3 saved with just the master switch on
    // becomes 0xC1.
    std::int32_t flags = filter.filterFlags & kSendersAndRecipients;
    if (m_bOptions) {
        flags |= kByOptions;
        // An unticked box leaves the stored text as it is and only drops the bit; the same holds
        // for the name parts.
        if (m_bSubjects) {
            flags |= kSubjects;
            filter.subjects = m_lstSubjects.join(kSeparator);
        }
        if (m_bNameParts) {
            flags |= kNameParts;
            filter.nameParts = m_lstNameParts.join(kSeparator);
        }
        if (m_bEmbedded) flags |= kEmbedded;
        if (m_bSecured) flags |= kSecured;
        if (m_bSizes) flags |= kSizeRanges;
    }
    filter.filterFlags = flags;
    // Depends on the size box and not on the master switch, so ranges are kept in the rule even
    // when their bit isn't set.
    if (m_bSizes) {
        SizeRangeList ranges;
        for (int row = 0; row < m_listSizes.GetItemCount(); ++row) {
            ST_FILTER_FILE_SIZE_RANGE range;
            // The cells hold plain decimal text written by LoadFromRule or taken from the size
            // dialog, so they are parsed back here.
            range.minSize = leadingNumber(m_listSizes.GetItemText(row, 0));
            range.maxSize = leadingNumber(m_listSizes.GetItemText(row, 1));
            ranges.push_back(range);
        }
        filter.SetSizeRanges(&ranges);
    }
}

// Ticks survive switching the master off: the boxes are only disabled, and their edit buttons come
// back as the ticks say when it is switched on again.
void CVelkoFilterGeneralPage::OptionsEnabling() {
    const bool on = IsDlgButtonChecked(IDC_FILTER_BY_OPTIONS) == 1;
    for (int id :
         {IDC_FILTER_SUBJECT, IDC_FILTER_NAME_PART, IDC_FILTER_EMBEDDED, IDC_FILTER_SECURED, IDC_FILTER_SIZE})
        EnableDlgItem(id, on);
    EnableDlgItem(IDC_FILTER_SUBJECT_EDIT, on && IsDlgButtonChecked(IDC_FILTER_SUBJECT) == 1);
    EnableDlgItem(IDC_FILTER_NAME_PART_EDIT, on && IsDlgButtonChecked(IDC_FILTER_NAME_PART) == 1);
    const bool sizes = on && IsDlgButtonChecked(IDC_FILTER_SIZE) == 1;
    EnableDlgItem(IDC_FILTER_SIZE_LIST, sizes);
    EnableDlgItem(IDC_FILTER_SIZE_ADD, sizes);
    RangeButtons();
}

void CVelkoFilterGeneralPage::RangeButtons() {
    // Having rows isn't enough: after a load no row may be marked, and EditRange and RemoveRange
    // would have nothing to work on.
    const bool on = IsDlgButtonChecked(IDC_FILTER_SIZE) == 1 && m_listSizes.GetItemCount() > 0 &&
                    m_listSizes.GetSelectionMark() >= 0;
    EnableDlgItem(IDC_FILTER_SIZE_EDIT, on);
    EnableDlgItem(IDC_FILTER_SIZE_REMOVE, on);
}

void CVelkoFilterGeneralPage::ListButtonCaptions() {
    // text is a reference to the member, so the table sees the current string; callers must update
    // the joined text before calling.
    const struct {
        int id;
        const QString& text;
        const char* addTip;
        const char* editTip;
    } lists[] = {
        {IDC_FILTER_SUBJECT_EDIT, m_strSubjects, "Add subject", "Edit subject"},
        {IDC_FILTER_NAME_PART_EDIT, m_strNameParts, "Add file name containing", "Edit file name containing"},
    };
    for (const auto& l : lists) {
        auto* button = item<Button>(l.id);
        const bool empty = l.text.isEmpty();
        button->setText(empty ? QStringLiteral("Add") : QStringLiteral("Edit"));
        button->SetImage(empty ? IDI_LIST_ADD : IDI_LIST_EDIT);
        button->SetTooltip(QString::fromLatin1(empty ? l.addTip : l.editTip));
        button->update();
    }
}

// Lets the user edit one list in a dialog; on cancel both the list and its shown text stay as they
// were.
void CVelkoFilterGeneralPage::EditItems(int mode, QStringList& items, QString& text) {
    // Brings the current ticks into the members first. Without it, UpdateData(false) at the end
    // would put back the older values and undo clicks made since the last exchange.
    UpdateData(true);
    CVelkoAddProcessContaint dialog(mode, this);
    dialog.SetItems(items);
    if (dialog.DoModal() == IDOK) {
        items.clear();
        dialog.GetItems(items);
        text = dialog.GetJoinedItems();
    }
    UpdateData(false);
    ListButtonCaptions();
}

// Compares texts and not numbers, so "10" and "010" count as different ranges.
bool CVelkoFilterGeneralPage::HasRange(const QString& minimum, const QString& maximum, int except) const {
    for (int row = 0; row < m_listSizes.GetItemCount(); ++row)
        if (row != except && m_listSizes.GetItemText(row, 0) == minimum &&
            m_listSizes.GetItemText(row, 1) == maximum)
            return true;
    return false;
}

void CVelkoFilterGeneralPage::AddRange() {
    CDlgFileSize dialog(this);
    if (dialog.DoModal() == IDOK) {
        QString minimum;
        QString maximum;
        dialog.GetSizeTexts(minimum, maximum);
        // No row has index -1, so every row is compared.
        if (HasRange(minimum, maximum, -1)) {
            MessageBox(QStringLiteral("File size range already exist."), QString(), MB_OK);
        } else {
            const int row = m_listSizes.InsertItem(m_listSizes.GetItemCount(), minimum);
            m_listSizes.SetItemText(row, 1, maximum);
            m_listSizes.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            // Marking the new row lets it be edited or removed at once.
            m_listSizes.SetSelectionMark(row);
        }
    }
    RangeButtons();
}

void CVelkoFilterGeneralPage::EditRange() {
    const int row = m_listSizes.GetSelectionMark();
    if (row >= 0 && row < m_listSizes.GetItemCount()) {
        CDlgFileSize dialog(this);
        // leadingNumber never returns a negative value, so the cast to unsigned keeps it
        // unchanged.
        dialog.m_nMinSizeKb = std::uint32_t(leadingNumber(m_listSizes.GetItemText(row, 0)));
        dialog.m_nMaxSizeKb = std::uint32_t(leadingNumber(m_listSizes.GetItemText(row, 1)));
        if (dialog.DoModal() == IDOK) {
            QString minimum;
            QString maximum;
            dialog.GetSizeTexts(minimum, maximum);
            // The row's own index is excluded; otherwise confirming the dialog without a change
            // would be reported as a duplicate.
            if (HasRange(minimum, maximum, row)) {
                MessageBox(QStringLiteral("File size range already exist."), QString(), MB_OK);
            } else {
                m_listSizes.SetItemText(row, 0, minimum);
                m_listSizes.SetItemText(row, 1, maximum);
            }
        }
    }
    RangeButtons();
}

void CVelkoFilterGeneralPage::RemoveRange() {
    const int row = m_listSizes.GetSelectionMark();
    if (row >= 0 && row < m_listSizes.GetItemCount()) {
        m_listSizes.DeleteItem(row);
        const int count = m_listSizes.GetItemCount();
        if (count > 0) {
            // The next row has moved up into this index. After the last row is removed the index
            // equals count, and the mark goes to row 0.
            const int next = row < count ? row : 0;
            m_listSizes.SetItemState(next, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_listSizes.SetSelectionMark(next);
        } else {
            // An empty list must not keep a mark on the deleted row, since the handlers take their
            // row from it.
            m_listSizes.SetSelectionMark(-1);
        }
    }
    RangeButtons();
}
