#include "Selvorant/VelkoRuleActionOnMessagePage.h"

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoEditTemplate.h"
#include "Selvorant/VelkoMessageFolder.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {
// At the index of the rule's flag colour; the code after the last (no flag change) has none.
const char* const kFlags[] = {"Red flag",    "Blue flag",   "Yellow flag",  "Green flag",
                              "Orange flag", "Purple flag", "Complte flag", "Clear flag"};
constexpr std::int32_t kNoFlagChange = 8;
}  // namespace

CVelkoRuleActionOnMessagePage::CVelkoRuleActionOnMessagePage()
    : CPropertyPageExGen(IDD_ACTION_ON_MESSAGE_PAGE, IDB_BANNER_ACTION_ON_MESSAGE) {
    AddRuleWizardSteps();
    onClicked(IDC_ACTION_FLAG, [this] { EnableFlag(); });
    onClicked(IDC_ACTION_MARK, [this] { EnableMark(); });
    onClicked(IDC_ACTION_COPY_MOVE, [this] { EnableCopyMove(); });
    onClicked(IDC_ACTION_ATTACHMENTS, [this] { EnableAttachmentAction(); });
    onClicked(IDC_ACTION_COPY, [this] { SetBrowseTip(false); });
    onClicked(IDC_ACTION_MOVE, [this] { SetBrowseTip(true); });
    onClicked(IDC_ACTION_BROWSE, [this] { OnBrowse(); });
    onClicked(IDC_ACTION_EDIT_TEMPLATE, [this] {
        CVelkoEditTemplate editTemplate(this);
        editTemplate.DoModal();
    });
}

CVelkoRuleActionOnMessagePage::~CVelkoRuleActionOnMessagePage() = default;

CVelkoRuleSheet* CVelkoRuleActionOnMessagePage::sheet() const { return RuleSheetOf(this); }

void CVelkoRuleActionOnMessagePage::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_ACTION_FLAG_LIST, m_cmbFlag);
    dx.CBString(IDC_ACTION_FLAG_LIST, m_strFlag);
    dx.Control(IDC_ACTION_BROWSE, m_btnBrowse);
    dx.Radio(IDC_ACTION_MARK_READ, m_nMarkChoice);
    dx.Radio(IDC_ACTION_COPY, m_nCopyMoveChoice);
    dx.Control(IDC_ACTION_FOLDER, m_edtFolder);
    dx.Radio(IDC_ACTION_DELETE, m_nAttachmentChoice);
}

bool CVelkoRuleActionOnMessagePage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    UpdateData(false);
    for (int index = 0; index < int(std::size(kFlags)); ++index)
        m_cmbFlag->InsertString(index, QString::fromLatin1(kFlags[index]));
    m_btnBrowse->SetImage(IDI_CHOOSE_MESSAGE_FOLDER);
    SetBrowseTip(false);
    LoadFromRule();
    sheet()->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 7;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleActionOnMessagePage::OnSetActive() {
    if (sheet()->GetPageReload(this) == 1) LoadFromRule();
    return CPropertyPageExGen::OnSetActive();
}

void CVelkoRuleActionOnMessagePage::EnableFlag() {
    const bool on = IsDlgButtonChecked(IDC_ACTION_FLAG) == BST_CHECKED;
    for (int id : {IDC_ACTION_FLAG_LIST, IDC_ACTION_FLAG_LABEL}) EnableDlgItem(id, on);
}

void CVelkoRuleActionOnMessagePage::EnableMark() {
    const bool on = IsDlgButtonChecked(IDC_ACTION_MARK) == BST_CHECKED;
    for (int id : {IDC_ACTION_MARK_READ, IDC_ACTION_MARK_UNREAD}) EnableDlgItem(id, on);
}

void CVelkoRuleActionOnMessagePage::EnableCopyMove() {
    const bool on = IsDlgButtonChecked(IDC_ACTION_COPY_MOVE) == BST_CHECKED;
    for (int id :
         {IDC_ACTION_COPY, IDC_ACTION_MOVE, IDC_ACTION_FOLDER, IDC_ACTION_BROWSE, IDC_ACTION_FOLDER_LABEL})
        EnableDlgItem(id, on);
}

void CVelkoRuleActionOnMessagePage::EnableAttachmentAction() {
    const bool on = IsDlgButtonChecked(IDC_ACTION_ATTACHMENTS) == BST_CHECKED;
    for (int id : {IDC_ACTION_DELETE, IDC_ACTION_SHORTCUT, IDC_ACTION_DESCRIPTION}) EnableDlgItem(id, on);
}

void CVelkoRuleActionOnMessagePage::SetBrowseTip(bool move) {
    m_btnBrowse->SetTooltip(move ? QStringLiteral("Select a folder to move processed email")
                                 : QStringLiteral("Select a folder to copy processed email"));
}

void CVelkoRuleActionOnMessagePage::LoadFromRule() {
    ST_ACTION_ON_MESSAGE_PAGE& action = sheet()->m_ruleInfo.actionPage;
    m_strTargetStoreEntryId = action.GetTargetStoreEntryID();
    m_strTargetFolderEntryId = action.GetTargetFolderEntryID();

    CheckDlgButton(IDC_ACTION_FLAG, BST_UNCHECKED);
    if (action.flagColour >= 0 && action.flagColour < int(std::size(kFlags))) {
        CheckDlgButton(IDC_ACTION_FLAG, BST_CHECKED);
        m_cmbFlag->SetCurSel(action.flagColour);
    } else {
        m_cmbFlag->SetCurSel(0);
    }
    m_strFlag = m_cmbFlag->GetLBText(m_cmbFlag->GetCurSel());
    EnableFlag();

    CheckDlgButton(IDC_ACTION_MARK, BST_UNCHECKED);
    if (action.markRead == 1 && action.markUnread == 0) {
        CheckDlgButton(IDC_ACTION_MARK, BST_CHECKED);
        m_nMarkChoice = 0;
    } else if (action.markRead == 0 && action.markUnread == 1) {
        CheckDlgButton(IDC_ACTION_MARK, BST_CHECKED);
        m_nMarkChoice = 1;
    }
    EnableMark();

    CheckDlgButton(IDC_ACTION_COPY_MOVE, BST_UNCHECKED);
    const bool copy = !action.copyToFolderPath.isEmpty(), move = !action.moveToFolderPath.isEmpty();
    if (copy != move) {
        CheckDlgButton(IDC_ACTION_COPY_MOVE, BST_CHECKED);
        m_nCopyMoveChoice = move ? 1 : 0;
        m_edtFolder->setText(move ? action.moveToFolderPath : action.copyToFolderPath);
        SetBrowseTip(move);
    } else {
        // The identifiers were just taken from this rule: a path left from before would pair
        // with none, and Next would let a copy or move through that the engine cannot do.
        m_edtFolder->setText(QString());
    }
    EnableCopyMove();

    CheckDlgButton(IDC_ACTION_ATTACHMENTS, BST_UNCHECKED);
    if (action.deleteAttachments == 1) {
        CheckDlgButton(IDC_ACTION_ATTACHMENTS, BST_CHECKED);
        m_nAttachmentChoice = 0;
        if (action.leaveShortcut == 1 && action.leaveTextDescription == 0) m_nAttachmentChoice = 1;
        if (action.leaveShortcut == 0 && action.leaveTextDescription == 1) m_nAttachmentChoice = 2;
    }
    EnableAttachmentAction();

    UpdateData(false);
}

void CVelkoRuleActionOnMessagePage::OnBrowse() {
    CVelkoMessageFolder picker(this);
    picker.m_strFolderPath = m_edtFolder->text();
    if (picker.DoModal() != IDOK) return;
    m_strTargetStoreEntryId = picker.GetSelectedStoreEntryId();
    m_strTargetFolderEntryId = picker.GetSelectedFolderEntryId();
    m_edtFolder->setText(picker.GetSelectedFolderPath());
}

LRESULT CVelkoRuleActionOnMessagePage::OnWizardNext() {
    UpdateData(true);
    if (IsDlgButtonChecked(IDC_ACTION_COPY_MOVE) == BST_CHECKED && m_edtFolder->text().isEmpty()) {
        MessageBox(m_nCopyMoveChoice == 1
                       ? QStringLiteral("Please select folder to move processed messages.")
                       : QStringLiteral("Please select folder to copy processed messages."),
                   QString(), MB_OK);
        return -1;
    }
    SaveToRule();
    sheet()->SetPageReload(0, this);
    return 0;
}

void CVelkoRuleActionOnMessagePage::SaveToRule() {
    std::int32_t markRead = 0, markUnread = 0;
    if (IsDlgButtonChecked(IDC_ACTION_MARK) == BST_CHECKED) {
        if (m_nMarkChoice == 0) markRead = 1;
        if (m_nMarkChoice == 1) markUnread = 1;
    }
    std::int32_t flagColour = kNoFlagChange;
    if (IsDlgButtonChecked(IDC_ACTION_FLAG) == BST_CHECKED) flagColour = m_cmbFlag->GetCurSel();
    QString copyTo, moveTo;
    if (IsDlgButtonChecked(IDC_ACTION_COPY_MOVE) == BST_CHECKED)
        (m_nCopyMoveChoice == 1 ? moveTo : copyTo) = m_edtFolder->text();
    std::int32_t deleteAttachments = 0, leaveShortcut = 0, leaveTextDescription = 0;
    if (IsDlgButtonChecked(IDC_ACTION_ATTACHMENTS) == BST_CHECKED) {
        deleteAttachments = 1;
        if (m_nAttachmentChoice == 1) leaveShortcut = 1;
        if (m_nAttachmentChoice == 2) leaveTextDescription = 1;
    }

    ST_ACTION_ON_MESSAGE_PAGE& action = sheet()->m_ruleInfo.actionPage;
    action.Reset();
    action.markRead = markRead;
    action.markUnread = markUnread;
    action.flagColour = flagColour;
    action.copyToFolderPath = copyTo;
    action.moveToFolderPath = moveTo;
    action.deleteAttachments = deleteAttachments;
    action.leaveShortcut = leaveShortcut;
    action.leaveTextDescription = leaveTextDescription;
    if (!copyTo.isEmpty() || !moveTo.isEmpty()) {
        action.targetStoreEntryId = TrimmedTrailingWhiteSpace(m_strTargetStoreEntryId);
        action.targetFolderEntryId = TrimmedTrailingWhiteSpace(m_strTargetFolderEntryId);
    }
}
