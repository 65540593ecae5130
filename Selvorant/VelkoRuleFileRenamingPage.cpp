/*
 * Lets the user choose how saved attachments are named and moves that choice between the page and
 * the sheet's m_ruleInfo.fileRenamingPage. LoadFromRule fills the members and controls, then runs
 * the Apply methods, which enable controls and rebuild the sample. UpdateSample begins with
 * UpdateData(true), so the controls win over the members: code that sets m_nRenamingMode or
 * m_nIfFileExists must set the radio buttons too before it runs. Activation reads the Target and
 * Archive pages' controls again, since their choices decide the base of the sample. OnWizardNext
 * writes the members back and clears the page's reload flag.
 */
#include "Selvorant/VelkoRuleFileRenamingPage.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoCounterFormat.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoRuleArchivePage.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "Selvorant/VelkoRuleTargetPage.h"
#include "common/windows/ButtonLooks.h"
#include "platform/ui/DataExchange.h"

using namespace platform::ui;

namespace {
// These names are stored in the rule as well as shown between percent signs. SaveToRule compares
// the chosen value with the two dates, and LoadFromRule looks a stored name up by exact text, so a
// changed spelling no longer matches rules already saved.
const QString kMessageFolder = QStringLiteral("Message Folder");
const QString kReceivedDate = QStringLiteral("Message Received Date");
const QString kMessageDate = QStringLiteral("Message Date");
}  // namespace

CVelkoRuleFileRenamingPage::CVelkoRuleFileRenamingPage()
    : CPropertyPageExGen(IDD_FILE_RENAMING_PAGE, IDB_BANNER_FILE_RENAMING) {
    AddRuleWizardSteps();
    // The mode is taken from the buttons through checkedMode(), because m_nRenamingMode still
    // holds the previous mode until the next UpdateData(true).
    for (int id : {IDC_MODE_KEEP, IDC_MODE_MESSAGE_VALUE, IDC_MODE_VARIABLES})
        onClicked(id, [this] { ApplyMode(checkedMode()); });
    onCommand(IDC_MESSAGE_VALUE, CBN_SELCHANGE, [this] { ApplyMessageValueRule(); });
    for (int id : {IDC_APPEND_COUNT, IDC_DO_NOT_SAVE, IDC_OVERWRITE})
        onClicked(id, [this] { ApplyIfFileExists(); });
    onClicked(IDC_SELECT_VARIABLES, [this] { OnVariables(); });
    onClicked(IDC_DATE_FORMAT, [this] { OnDateFormat(); });
    onClicked(IDC_SELECT_COUNTER_FORMAT, [this] { OnCounterFormat(); });
}

CVelkoRuleFileRenamingPage::~CVelkoRuleFileRenamingPage() = default;

// The order is part of the contract: ApplyMessageValueRule recognises Message Received Date by its
// list index 2, so an entry put in front of it must be matched by a change there.
const QStringList& CVelkoRuleFileRenamingPage::MessageValues() {
    static const QStringList values = {
        QStringLiteral("Message Sender Name"), QStringLiteral("Message Sender Email"), kReceivedDate,
        QStringLiteral("Message Subject"), QStringLiteral("Message Subject Without RE or FW")};
    return values;
}

CVelkoRuleSheet* CVelkoRuleFileRenamingPage::sheet() const { return RuleSheetOf(this); }

// Each Radio line names the first button of a group, and the member holds the position within it:
// for an existing file 0 appends a count, 1 does not save and 2 overwrites.
void CVelkoRuleFileRenamingPage::DoDataExchange(DataExchange& dx) {
    dx.Radio(IDC_MODE_KEEP, m_nRenamingMode);
    dx.Radio(IDC_APPEND_COUNT, m_nIfFileExists);
    dx.CBString(IDC_MESSAGE_VALUE, m_strMessageValue);
    dx.Text(IDC_FILE_NAME_SAMPLE, m_strSample);
}

bool CVelkoRuleFileRenamingPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    auto* values = item<ComboBox>(IDC_MESSAGE_VALUE);
    // Inserting at explicit positions keeps the list index equal to the index in MessageValues().
    for (int i = 0; i < MessageValues().size(); ++i) values->InsertString(i, MessageValues()[i]);
    values->SetCurSel(0);
    ApplyMessageValueRule();
    for (int id : {IDC_MESSAGE_VALUE, IDC_DATE_FORMAT, IDC_SELECT_VARIABLES, IDC_VARIABLES_TEXT})
        EnableDlgItem(id, false);
    ApplyMessageValueRule();
    // The flag is cleared because the page loads right here; otherwise the first OnSetActive could
    // load it a second time.
    sheet()->SetPageReload(0, this);
    LoadFromRule();
    // Has to follow LoadFromRule, since a compressing rule overrides the file-exists choice that
    // was just loaded.
    ApplyArchiveLink();
    m_nBannerHeight = 70;
    m_nCurrentStep = 5;
    CreateStepLabels();
    SetButtonLooks(*this, {{IDC_DATE_FORMAT, 218, "Select date format"},
                           {IDC_SELECT_VARIABLES, 223, "Select variables"},
                           {IDC_SELECT_COUNTER_FORMAT, 224, "Select counter format"}});
    return true;
}

bool CVelkoRuleFileRenamingPage::OnSetActive() {
    // SaveToRule empties a format the saved choice has no use for. The defaults are put back on
    // return, so that a user who then switches to another choice starts from a usable pattern.
    if (m_strDateFormat.isEmpty()) m_strDateFormat = QStringLiteral("dd/mm/yyyy");
    if (m_strCounterFormat.isEmpty()) {
        m_strCounterFormat = QStringLiteral("%02d");
        SetDlgItemText(IDC_COUNTER_FORMAT_TEXT, m_strCounterFormat);
    }
    if (sheet()->GetPageReload(this) == 1) LoadFromRule();
    ApplyArchiveLink();
    return CPropertyPageExGen::OnSetActive();
}

int CVelkoRuleFileRenamingPage::checkedMode() const {
    if (IsDlgButtonChecked(IDC_MODE_VARIABLES)) return 2;
    if (IsDlgButtonChecked(IDC_MODE_MESSAGE_VALUE)) return 1;
    return 0;
}

void CVelkoRuleFileRenamingPage::ApplyMode(int mode) {
    EnableDlgItem(IDC_MESSAGE_VALUE, mode == 1);
    EnableDlgItem(IDC_DATE_FORMAT, mode == 1);
    EnableDlgItem(IDC_SELECT_VARIABLES, mode == 2);
    EnableDlgItem(IDC_VARIABLES_TEXT, mode == 2);
    // Narrows the date button set above: mode 1 alone is not enough, the selected value must also
    // be the received date.
    ApplyMessageValueRule();
    UpdateSample();
}

void CVelkoRuleFileRenamingPage::ApplyMessageValueRule() {
    UpdateData(true);
    EnableDlgItem(IDC_DATE_FORMAT,
                  item<ComboBox>(IDC_MESSAGE_VALUE)->GetCurSel() == 2 && m_nRenamingMode == 1);
    UpdateSample();
}

void CVelkoRuleFileRenamingPage::ApplyIfFileExists() {
    EnableDlgItem(IDC_SELECT_COUNTER_FORMAT, IsDlgButtonChecked(IDC_APPEND_COUNT) == BST_CHECKED);
    UpdateSample();
}

// Takes the base of the sample from the Target page, or from the Archive page when it compresses.
// Zipping leaves appending a count as the one choice, so the three buttons are hidden and a note
// is shown instead. The radio button is set along with the member because UpdateSample would
// otherwise read the old choice back from the hidden buttons.
void CVelkoRuleFileRenamingPage::ApplyArchiveLink() {
    CVelkoRuleSheet* owner = sheet();
    m_strBaseSample = owner->GetTargetPage()->GetDlgItemText(IDC_FOLDER_SAMPLE);
    CVelkoRuleArchivePage* archive = owner->GetArchivePage();
    const bool zipped = archive->m_nCompress == 1;
    if (zipped) {
        m_nIfFileExists = 0;
        CheckRadioButton(IDC_APPEND_COUNT, IDC_OVERWRITE, IDC_APPEND_COUNT);
        m_strBaseSample = archive->GetDlgItemText(IDC_ZIP_SAMPLE);
    }
    for (int id : {IDC_IF_FILE_EXISTS_GROUP, IDC_APPEND_COUNT, IDC_DO_NOT_SAVE, IDC_OVERWRITE})
        ShowDlgItem(id, !zipped);
    ShowDlgItem(IDC_ZIP_COUNT_NOTE, zipped);
    EnableDlgItem(IDC_SELECT_COUNTER_FORMAT, m_nIfFileExists == 0);
    UpdateSample();
}

// Joins base and name as they stand, with no separator added. With the base "Mail\" and Message
// Subject chosen, mode 1 gives "Mail\%Message Subject%.%File Type%", and mode 0 gives "Mail\%File
// Name%.%File Type%".
void CVelkoRuleFileRenamingPage::UpdateSample() {
    UpdateData(true);
    switch (m_nRenamingMode) {
        case 1:
            m_strSample =
                m_strBaseSample + QLatin1Char('%') + m_strMessageValue + QStringLiteral("%.%File Type%");
            break;
        case 2:
            m_strSample =
                m_strBaseSample + GetDlgItemText(IDC_VARIABLES_TEXT) + QStringLiteral(".%File Type%");
            break;
        default:
            m_strSample = m_strBaseSample + QStringLiteral("%File Name%.%File Type%");
            break;
    }
    SetDlgItemText(IDC_FILE_NAME_SAMPLE, m_strSample);
}

// Puts a space after each variable: Message Folder and Message Date become "%Message Folder%
// %Message Date% ".
void CVelkoRuleFileRenamingPage::ShowVariables() {
    QString text;
    for (const QString& variable : m_lstVariables) text += QLatin1Char('%') + variable + QStringLiteral("% ");
    SetDlgItemText(IDC_VARIABLES_TEXT, text);
}

void CVelkoRuleFileRenamingPage::LoadFromRule() {
    SetDlgItemText(IDC_VARIABLES_TEXT, QString());
    m_nRenamingMode = 0;
    m_nIfFileExists = 0;
    m_strMessageValue.clear();
    m_strSample.clear();
    m_strDateFormat = QStringLiteral("dd/mm/yyyy");
    m_strCounterFormat = QStringLiteral("%02d");
    m_lstVariables.clear();

    const ST_FILE_RENAMING_PAGE& renaming = sheet()->m_ruleInfo.fileRenamingPage;
    renaming.GetFields(m_nRenamingMode, m_lstVariables, m_strDateFormat);
    // The variables dialog is a member that lives as long as the page, so it is given the rule's
    // variables and date pattern on each load and opens with them.
    m_dlgInstanceList.SetVariables(m_lstVariables);
    m_dlgInstanceList.m_strDatePattern = m_strDateFormat;
    m_strCounterFormat = renaming.counterFormat;
    m_nIfFileExists = renaming.ifFileExists;
    SetDlgItemText(IDC_COUNTER_FORMAT_TEXT, m_strCounterFormat);
    UpdateData(false);

    switch (m_nRenamingMode) {
        case 1: {
            SetDlgItemText(IDC_VARIABLES_TEXT, QLatin1Char('%') + kMessageFolder + QLatin1Char('%'));
            auto* values = item<ComboBox>(IDC_MESSAGE_VALUE);
            // The single value is the last entry of the list. The emptiness test comes first
            // because back() needs at least one element; an empty list or an unknown name selects
            // the first entry.
            const int found =
                m_lstVariables.isEmpty() ? CB_ERR : values->FindStringExact(-1, m_lstVariables.back());
            values->SetCurSel(found == CB_ERR ? 0 : found);
            CheckRadioButton(IDC_MODE_KEEP, IDC_MODE_VARIABLES, IDC_MODE_MESSAGE_VALUE);
            break;
        }
        case 2:
            ShowVariables();
            CheckRadioButton(IDC_MODE_KEEP, IDC_MODE_VARIABLES, IDC_MODE_VARIABLES);
            break;
        default:
            SetDlgItemText(IDC_VARIABLES_TEXT, QLatin1Char('%') + kMessageFolder + QLatin1Char('%'));
            CheckRadioButton(IDC_MODE_KEEP, IDC_MODE_VARIABLES, IDC_MODE_KEEP);
            break;
    }
    // Runs after the combo box and the mode button are set, as its UpdateData(true) fills
    // m_strMessageValue, emptied above, from the selection.
    ApplyMode(m_nRenamingMode);

    const int radio = m_nIfFileExists == 1   ? IDC_DO_NOT_SAVE
                      : m_nIfFileExists == 2 ? IDC_OVERWRITE
                                             : IDC_APPEND_COUNT;
    CheckRadioButton(IDC_APPEND_COUNT, IDC_OVERWRITE, radio);
    ApplyIfFileExists();

    if (m_strDateFormat.isEmpty()) m_strDateFormat = QStringLiteral("dd/mm/yyyy");
    if (m_strCounterFormat.isEmpty()) {
        m_strCounterFormat = QStringLiteral("%02d");
        SetDlgItemText(IDC_COUNTER_FORMAT_TEXT, m_strCounterFormat);
    }
}

LRESULT CVelkoRuleFileRenamingPage::OnWizardNext() {
    UpdateData(true);
    SaveToRule();
    sheet()->SetPageReload(0, this);
    return 0;
}

// Stores just what the chosen options need. Mode 1 keeps one variable and a date format only for a
// date value; mode 2 keeps the date format whichever variables are chosen and falls back to
// Message Folder when none are; mode 0 keeps neither. The counter format survives only when a
// count is appended. For example, Message Subject with overwrite stores one variable and two empty
// formats.
void CVelkoRuleFileRenamingPage::SaveToRule() {
    bool dateUsed = false;
    switch (m_nRenamingMode) {
        case 1:
            m_lstVariables = {m_strMessageValue};
            dateUsed = m_strMessageValue == kMessageDate || m_strMessageValue == kReceivedDate;
            break;
        case 2:
            if (m_lstVariables.isEmpty()) m_lstVariables << kMessageFolder;
            dateUsed = true;
            break;
        default:
            m_lstVariables.clear();
            break;
    }
    if (!dateUsed) m_strDateFormat.clear();
    if (m_nIfFileExists != 0) {
        m_strCounterFormat.clear();
        SetDlgItemText(IDC_COUNTER_FORMAT_TEXT, m_strCounterFormat);
    }
    ST_FILE_RENAMING_PAGE& renaming = sheet()->m_ruleInfo.fileRenamingPage;
    renaming.counterFormat = m_strCounterFormat;
    renaming.ifFileExists = m_nIfFileExists;
    renaming.renamingMode = m_nRenamingMode;
    renaming.nameVariables.clear();
    renaming.nameVariables = m_lstVariables;
    renaming.dateFormat = m_strDateFormat;
}

// The dialog supplies the date pattern together with the variables, so both are replaced on OK and
// both stay as they were on Cancel.
void CVelkoRuleFileRenamingPage::OnVariables() {
    if (m_dlgInstanceList.DoModal() != IDOK) return;
    m_lstVariables.clear();
    m_dlgInstanceList.GetVariables(m_lstVariables);
    m_strDateFormat = m_dlgInstanceList.GetDatePattern();
    ShowVariables();
    UpdateSample();
}

// The sample needs no rebuilding, because it shows variable names and not formatted dates.
void CVelkoRuleFileRenamingPage::OnDateFormat() {
    CVelkoDateFormat chooser;
    chooser.m_strDatePattern = m_strDateFormat;
    if (chooser.DoModal() == IDOK) m_strDateFormat = chooser.GetDatePattern();
}

void CVelkoRuleFileRenamingPage::OnCounterFormat() {
    CVelkoCounterFormat chooser;
    chooser.m_strCounterFormat = m_strCounterFormat;
    if (chooser.DoModal() != IDOK) return;
    m_strCounterFormat = chooser.GetCounterFormat();
    SetDlgItemText(IDC_COUNTER_FORMAT_TEXT, m_strCounterFormat);
}
