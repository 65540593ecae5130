/*
 * Lets the user choose the folder that attachments are saved to and the variables that name the
 * sub folders below it. Two list boxes hold the variables, available and selected, and the order
 * of the selected list is the order of the folder levels. Changes in the lists pass through a
 * chain of rules that enables the buttons and ends by redrawing the sample path. The list boxes
 * themselves hold the choice until Next, when it is checked and written to the sheet's rule. After
 * loading the rule, ApplySubFolderSwitch must run, because the rules read the controls and not the
 * members.
 */
#include "Selvorant/VelkoRuleTargetPage.h"

#include <QFileInfo>

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "common/windows/ButtonLooks.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

constexpr int kFolderLimit = 255;
const QString kSubject = QStringLiteral("Message Subject");
// This form exists only in the stored rule. On the page it is shown as "Message Subject" plus the
// ticked RE/FW box; LoadFromRule and SaveToRule convert between the two.
const QString kSubjectWithoutReFw = QStringLiteral("Message Subject Without RE or FW");
const QString kMessageDate = QStringLiteral("Message Date");
// Not among the variables offered, but one found in a stored rule is still shown as selected, and
// SaveToRule keeps the date format for it.
const QString kReceivedDate = QStringLiteral("Message Received Date");

// A null list gives an empty result.
QStringList items(const ListBox* list) {
    QStringList texts;
    for (int i = 0; list && i < list->GetCount(); ++i) texts << list->GetText(i);
    return texts;
}

}  // namespace

CVelkoRuleTargetPage::CVelkoRuleTargetPage() : CPropertyPageExGen(IDD_TARGET_PAGE, IDB_BANNER_TARGET) {
    AddRuleWizardSteps();
    onClicked(IDC_CREATE_SUB_FOLDER, [this] { ApplySubFolderSwitch(); });
    // MoveSelected takes the source list first, while MoveAll takes the destination first, so the
    // argument order differs between these handlers.
    onClicked(IDC_INCLUDE, [this] { MoveSelected(IDC_VARIABLES, IDC_SELECTED_VARIABLES, IDC_INCLUDE); });
    onClicked(IDC_EXCLUDE, [this] { MoveSelected(IDC_SELECTED_VARIABLES, IDC_VARIABLES, IDC_EXCLUDE); });
    onClicked(IDC_INCLUDE_ALL,
              [this] { MoveAll(IDC_SELECTED_VARIABLES, IDC_VARIABLES, IDC_INCLUDE_ALL, true); });
    onClicked(IDC_EXCLUDE_ALL,
              [this] { MoveAll(IDC_VARIABLES, IDC_SELECTED_VARIABLES, IDC_EXCLUDE_ALL, true); });
    onClicked(IDC_MOVE_UP, [this] { MoveVariable(-1); });
    onClicked(IDC_MOVE_DOWN, [this] { MoveVariable(1); });
    onCommand(IDC_SELECTED_VARIABLES, LBN_SELCHANGE, [this] { ApplyMoveRule(); });
    onClicked(IDC_DATE_FORMAT, [this] { OnDateFormat(); });
    onClicked(IDC_BROWSE, [this] { OnBrowse(); });
    onCommand(IDC_TARGET_FOLDER, EN_CHANGE, [this] { UpdateSample(); });
    // Sent when typing or pasting runs into the limit that DoDataExchange sets on the box.
    onCommand(IDC_TARGET_FOLDER, EN_MAXTEXT, [] {
        AfxMessageBox(QStringLiteral("Length of the folder name should not be more than ") +
                          QString::number(kFolderLimit) + QStringLiteral(" characters."),
                      MB_ICONINFORMATION);
    });
}

CVelkoRuleTargetPage::~CVelkoRuleTargetPage() = default;

// The list is built at the first call from strings of this file, so it must not be called while
// another file's globals are still being initialized. Its order is the order in which MoveAll
// fills a list.
const QStringList& CVelkoRuleTargetPage::Variables() {
    static const QStringList variables = {QStringLiteral("Message Folder"),
                                          QStringLiteral("File Name"),
                                          kMessageDate,
                                          QStringLiteral("Sender Name"),
                                          QStringLiteral("Sender Email"),
                                          QStringLiteral("Recipient Name"),
                                          QStringLiteral("Recipient Email"),
                                          kSubject};
    return variables;
}

CVelkoRuleSheet* CVelkoRuleTargetPage::sheet() const { return RuleSheetOf(this); }

void CVelkoRuleTargetPage::DoDataExchange(DataExchange& dx) {
    dx.Check(IDC_REMOVE_RE_FW, m_bRemoveReFw);
    dx.Check(IDC_CREATE_SUB_FOLDER, m_bCreateSubFolder);
    dx.Text(IDC_TARGET_FOLDER, m_strTargetFolder);
    dx.MaxChars(IDC_TARGET_FOLDER, m_strTargetFolder, kFolderLimit);
}

bool CVelkoRuleTargetPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    auto* variables = item<ListBox>(IDC_VARIABLES);
    for (int i = 0; i < Variables().size(); ++i) variables->InsertString(i, Variables()[i]);
    LoadFromRule();
    // Follows the load because it reads the check box, which only then shows the rule's value.
    ApplySubFolderSwitch();
    // The first variable is selected only now, since loading takes the rule's variables out of
    // this list.
    variables->SetCurSel(0);
    sheet()->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 3;
    CreateStepLabels();
    SetButtonLooks(*this, {{IDC_BROWSE, 217, "Select target folder to save managed attachments"},
                           {IDC_INCLUDE, 215, "Include selected variable"},
                           {IDC_INCLUDE_ALL, 214, "Include all variables"},
                           {IDC_EXCLUDE, 211, "Exclude selected variable"},
                           {IDC_EXCLUDE_ALL, 213, "Exclude all variables"},
                           {IDC_MOVE_UP, 216, "Variables move up"},
                           {IDC_MOVE_DOWN, 212, "Variables move down"},
                           {IDC_DATE_FORMAT, 218, "Select date format"}});
    return true;
}

bool CVelkoRuleTargetPage::OnSetActive() {
    // SaveToRule empties the pattern when no date variable is chosen, so coming back to the page
    // needs a default for the date format window to start from.
    if (m_strDateFormat.isEmpty()) m_strDateFormat = QStringLiteral("dd/mm/yyyy");
    if (sheet()->GetPageReload(this) == 1) {
        LoadFromRule();
        ApplySubFolderSwitch();
    }
    return CPropertyPageExGen::OnSetActive();
}

// Starts with every variable available, then moves the stored ones across in their stored order.
// For "File Name" and "Message Subject Without RE or FW" the selected list shows "File Name" and
// "Message Subject", the RE/FW box is ticked and six of the eight variables stay available.
void CVelkoRuleTargetPage::LoadFromRule() {
    QStringList stored;
    sheet()->m_ruleInfo.targetPage.GetFields(m_bCreateSubFolder, m_strTargetFolder, m_strDateFormat, stored);
    m_bRemoveReFw = 0;
    // Used here as a reset of both lists; the 0 stands for no button, as the focus is not to move.
    MoveAll(IDC_VARIABLES, IDC_SELECTED_VARIABLES, 0, false);
    auto* variables = item<ListBox>(IDC_VARIABLES);
    auto* selected = item<ListBox>(IDC_SELECTED_VARIABLES);
    for (int i = 0; i < stored.size(); ++i) {
        QString variable = stored[i];
        if (variable == kSubjectWithoutReFw) {
            variable = kSubject;
            m_bRemoveReFw = 1;
        }
        selected->InsertString(i, variable);
        const int found = variables->FindStringExact(-1, variable);
        // A stored variable that is not in the available list stays selected and there is nothing
        // to remove.
        if (found != LB_ERR) variables->DeleteString(found);
    }
    if (selected->GetCount() > 0) selected->SetCurSel(0);
    UpdateData(false);
    if (m_strDateFormat.isEmpty()) m_strDateFormat = QStringLiteral("dd/mm/yyyy");
}

// Turns the whole group on or off, then ApplyButtonRule narrows the result. The date format button
// and the RE/FW box are set in both, so the stricter rule has to run last.
void CVelkoRuleTargetPage::ApplySubFolderSwitch() {
    const bool on = IsDlgButtonChecked(IDC_CREATE_SUB_FOLDER) == BST_CHECKED;
    for (int id : {IDC_SUB_FOLDER_LABEL, IDC_VARIABLES_LABEL, IDC_SELECTED_LABEL, IDC_VARIABLES,
                   IDC_SELECTED_VARIABLES, IDC_REMOVE_RE_FW, IDC_DATE_FORMAT})
        EnableDlgItem(id, on);
    ApplyButtonRule();
}

// Include needs something available and exclude needs something selected. The date format counts
// only with "Message Date" selected, the RE/FW box only with "Message Subject". Call this after a
// variable has changed lists.
void CVelkoRuleTargetPage::ApplyButtonRule() {
    const bool on = IsDlgButtonChecked(IDC_CREATE_SUB_FOLDER) == BST_CHECKED;
    const QStringList chosen = items(item<ListBox>(IDC_SELECTED_VARIABLES));
    const bool available = item<ListBox>(IDC_VARIABLES)->GetCount() > 0;
    EnableDlgItem(IDC_INCLUDE, on && available);
    EnableDlgItem(IDC_INCLUDE_ALL, on && available);
    EnableDlgItem(IDC_EXCLUDE, on && !chosen.isEmpty());
    EnableDlgItem(IDC_EXCLUDE_ALL, on && !chosen.isEmpty());
    EnableDlgItem(IDC_DATE_FORMAT, on && chosen.contains(kMessageDate));
    EnableDlgItem(IDC_REMOVE_RE_FW, on && chosen.contains(kSubject));
    ApplyMoveRule();
}

// Runs on its own when only the selection or the order has changed. With three variables selected,
// the first can only move down, the last only up and the middle one both ways; a single one cannot
// move.
void CVelkoRuleTargetPage::ApplyMoveRule() {
    const bool on = IsDlgButtonChecked(IDC_CREATE_SUB_FOLDER) == BST_CHECKED;
    auto* selected = item<ListBox>(IDC_SELECTED_VARIABLES);
    const int count = selected->GetCount();
    const int current = selected->GetCurSel();
    const bool movable = on && count >= 2 && current >= 0;
    EnableDlgItem(IDC_MOVE_UP, movable && current != 0);
    EnableDlgItem(IDC_MOVE_DOWN, movable && current != count - 1);
    UpdateSample();
}

// A click can disable the very button that was clicked, for example when the last variable is
// moved. The focus then goes to the next control, so that the keyboard is not left on a disabled
// one.
void CVelkoRuleTargetPage::KeepFocus(int buttonId) {
    QWidget* button = GetDlgItem(buttonId);
    if (!button) return;
    if (ownEnabled(button))
        button->setFocus();
    else
        focusNextChild();
}

void CVelkoRuleTargetPage::MoveSelected(int fromId, int toId, int buttonId) {
    auto* from = item<ListBox>(fromId);
    auto* to = item<ListBox>(toId);
    const int current = from->GetCurSel();
    if (current >= 0) {
        const QString variable = from->GetText(current);
        from->DeleteString(current);
        // The same index now means the following variable. If the last one was taken there is
        // none, and the selection goes to the top: removing index 2 of three leaves two, and 2 < 2
        // fails, so 0 is selected.
        if (from->GetCount() > 0) from->SetCurSel(current < from->GetCount() ? current : 0);
        // Inserting at -1 appends, so a newly included variable becomes the deepest folder level.
        to->SetCurSel(to->InsertString(-1, variable));
    }
    ApplyButtonRule();
    KeepFocus(buttonId);
}

// Clears both lists and refills the destination from Variables() instead of moving entries. Any
// order set by the user is lost, and so is a variable that Variables() does not contain.
void CVelkoRuleTargetPage::MoveAll(int toId, int fromId, int buttonId, bool moveFocus) {
    auto* to = item<ListBox>(toId);
    item<ListBox>(fromId)->ResetContent();
    to->ResetContent();
    for (int i = 0; i < Variables().size(); ++i) to->InsertString(i, Variables()[i]);
    to->SetCurSel(0);
    ApplyButtonRule();
    if (moveFocus) KeepFocus(buttonId);
}

// The step is -1 for up and 1 for down; a move past either end does nothing. The target index
// holds after the deletion too: moving B down in A, B, C leaves A, C, and inserting at 2 gives A,
// C, B.
void CVelkoRuleTargetPage::MoveVariable(int step) {
    auto* selected = item<ListBox>(IDC_SELECTED_VARIABLES);
    const int current = selected->GetCurSel();
    const int target = current + step;
    if (current < 0 || target < 0 || target >= selected->GetCount()) return;
    const QString variable = selected->GetText(current);
    selected->DeleteString(current);
    selected->InsertString(target, variable);
    selected->SetCurSel(target);
    ApplyMoveRule();
}

void CVelkoRuleTargetPage::OnDateFormat() {
    CVelkoDateFormat chooser;
    chooser.m_strDatePattern = m_strDateFormat;
    // Only the member changes here; the rule gets the new pattern on Next. Cancelling the window
    // keeps the old one.
    if (chooser.DoModal() == IDOK) m_strDateFormat = chooser.GetDatePattern();
}

void CVelkoRuleTargetPage::OnBrowse() {
    const QString folder = Shell::browseForFolder(this, QStringLiteral("Select the target folder"));
    if (!folder.isEmpty()) {
        // The check boxes are read into the members first, otherwise writing the members back
        // would undo what the user has ticked since the last exchange.
        UpdateData(true);
        m_strTargetFolder = folder;
        UpdateData(false);
    }
    UpdateSample();
}

// Takes the text from the control, since the member is out of date while the user types. Trailing
// slashes are reduced to one, so "/data//" with "Sender Name" and "Message Date" gives
// "/data/%Sender Name%/%Message Date%/". A plain "/" stays "/", and with an empty folder the
// sample starts with the first variable.
void CVelkoRuleTargetPage::UpdateSample() {
    QString sample = GetDlgItemText(IDC_TARGET_FOLDER);
    if (!sample.isEmpty()) {
        while (sample.endsWith(QLatin1Char('/'))) sample.chop(1);
        sample += QLatin1Char('/');
    }
    if (IsDlgButtonChecked(IDC_CREATE_SUB_FOLDER) == BST_CHECKED)
        for (const QString& variable : items(item<ListBox>(IDC_SELECTED_VARIABLES)))
            sample += QLatin1Char('%') + variable + QStringLiteral("%/");
    SetDlgItemText(IDC_FOLDER_SAMPLE, sample);
}

LRESULT CVelkoRuleTargetPage::OnWizardNext() {
    UpdateData(true);
    TrimTrailingWhiteSpace(m_strTargetFolder);
    // Shows the trimmed folder in the box, so that what the user sees is what is checked and
    // saved.
    UpdateData(false);
    if (m_bCreateSubFolder && item<ListBox>(IDC_SELECTED_VARIABLES)->GetCount() == 0) {
        MessageBox(QStringLiteral("Please select at least one sub folder name."), QString(), MB_OK);
        return -1;
    }
    // The empty test is needed on its own: an empty text plus the slash would be the root folder,
    // which exists and would pass.
    if (m_strTargetFolder.isEmpty() || !QFileInfo(m_strTargetFolder + QLatin1Char('/')).isDir()) {
        MessageBox(QStringLiteral("Please select the folder using Browse button."), QString(), MB_OK);
        return -1;
    }
    SaveToRule();
    return 0;
}

// Writes the selected variables in list order, with the subject in its stored form when the RE/FW
// box is ticked. With sub folders switched off the rule's variables are emptied, while its date
// format stays as it was.
void CVelkoRuleTargetPage::SaveToRule() {
    QStringList variables;
    const QStringList chosen = items(item<ListBox>(IDC_SELECTED_VARIABLES));
    if (chosen.isEmpty()) {
        m_strDateFormat.clear();
    } else {
        for (const QString& variable : chosen)
            variables << (variable == kSubject && m_bRemoveReFw ? kSubjectWithoutReFw : variable);
        // A pattern is kept only if a date variable can use it; otherwise the page's copy is
        // emptied and OnSetActive puts the default back.
        if (!variables.contains(kMessageDate) && !variables.contains(kReceivedDate)) m_strDateFormat.clear();
    }
    ST_TARGET_PAGE& target = sheet()->m_ruleInfo.targetPage;
    target.createSubFolders = m_bCreateSubFolder;
    target.targetFolder = m_strTargetFolder;
    target.subFolderVariables.clear();
    if (m_bCreateSubFolder == 1) {
        target.subFolderVariables = variables;
        target.dateFormat = m_strDateFormat;
    }
    // Page and rule now agree, so returning here does not load the rule again.
    sheet()->SetPageReload(0, this);
}
