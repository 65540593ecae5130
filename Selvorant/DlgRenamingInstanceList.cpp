/*
 * Lets the user choose and order the variables that make up a file name, by moving them between a
 * list of available and a list of chosen ones. Initialisation splits the catalogue over the two
 * lists, the buttons move rows, and OK turns the chosen rows back into the list of names. The list
 * boxes hold the working state, and the button states are derived again after each change.
 */
#include "Selvorant/DlgRenamingInstanceList.h"

#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoDateFormat.h"
#include "common/windows/ButtonLooks.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;

namespace {
const QString kSubject = QStringLiteral("Message Subject");
// Never shown as a row of its own: the dialog shows the plain subject with the RE/FW box ticked,
// and OnOK turns that back into this name.
const QString kSubjectWithoutReFw = QStringLiteral("Message Subject Without RE or FW");
const QString kMessageFolder = QStringLiteral("Message Folder");
const QString kMessageDate = QStringLiteral("Message Date");

bool holds(const ListBox* list, const QString& name) {
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetText(i) == name) return true;
    return false;
}
}  // namespace

CDlgRenamingInstanceList::CDlgRenamingInstanceList(QWidget* parent)
    : Dialog((RegisterRuleWindowTemplates(), IDD_RENAMING_INSTANCE_LIST), parent) {
    onClicked(IDC_INCLUDE, [this] { MoveSelected(m_listAvailable, m_listChosen); });
    onClicked(IDC_EXCLUDE, [this] { MoveSelected(m_listChosen, m_listAvailable); });
    onClicked(IDC_INCLUDE_ALL, [this] { IncludeAll(); });
    onClicked(IDC_EXCLUDE_ALL, [this] { ExcludeAll(); });
    onClicked(IDC_MOVE_UP, [this] { MoveChosen(-1); });
    onClicked(IDC_MOVE_DOWN, [this] { MoveChosen(1); });
    onClicked(IDC_DATE_FORMAT, [this] { OnDateFormat(); });
    onCommand(IDC_SELECTED_VARIABLES, LBN_SELCHANGE, [this] { ApplyMoveRule(); });
}

CDlgRenamingInstanceList::~CDlgRenamingInstanceList() = default;

// The catalogue and its order. The variant without RE or FW is left out, since the check box
// stands for it.
const QStringList& CDlgRenamingInstanceList::Variables() {
    static const QStringList variables = {kMessageFolder,
                                          QStringLiteral("File Name"),
                                          kMessageDate,
                                          QStringLiteral("Sender Name"),
                                          QStringLiteral("Sender Email"),
                                          QStringLiteral("Recipient Name"),
                                          QStringLiteral("Recipient Email"),
                                          kSubject};
    return variables;
}

void CDlgRenamingInstanceList::SetVariables(const QStringList& names) {
    m_lstVariables = names;
    // The flag belongs to the list: a rule without the variant must not inherit another's tick.
    m_bRemoveReFw = names.contains(kSubjectWithoutReFw) ? 1 : 0;
}

// When the window exists from an earlier showing, the lists still hold its rows. They are emptied
// and filled again from the current variables; without the reset, each row would be added a second
// time.
int CDlgRenamingInstanceList::DoModal() {
    if (windowCreated()) {
        m_listAvailable->ResetContent();
        m_listChosen->ResetContent();
        OnInitDialog();
    }
    return Dialog::DoModal();
}

void CDlgRenamingInstanceList::DoDataExchange(DataExchange& dx) {
    dx.Control(IDC_VARIABLES, m_listAvailable);
    dx.Control(IDC_SELECTED_VARIABLES, m_listChosen);
    dx.Check(IDC_REMOVE_RE_FW, m_bRemoveReFw);
}

bool CDlgRenamingInstanceList::OnInitDialog() {
    Dialog::OnInitDialog();
    for (int i = 0; i < Variables().size(); ++i) m_listAvailable->InsertString(i, Variables()[i]);
    // Row 1 is "File Name" at this point; the deletions below may shift or remove it.
    m_listAvailable->SetCurSel(1);
    for (int i = 0; i < m_lstVariables.size(); ++i) {
        QString name = m_lstVariables[i];
        if (name == kSubjectWithoutReFw) {
            m_bRemoveReFw = 1;
            name = kSubject;
        }
        // A name outside the catalogue is still shown as chosen; there is just nothing to delete
        // on the other side. With Message Date and the subject variant stored, two rows are
        // chosen, the box is ticked and six of the eight variables stay available.
        m_listChosen->InsertString(i, name);
        const int found = m_listAvailable->FindStringExact(-1, name);
        if (found != LB_ERR) m_listAvailable->DeleteString(found);
    }
    if (m_lstVariables.isEmpty()) {
        m_listChosen->InsertString(0, kMessageFolder);
        const int found = m_listAvailable->FindStringExact(-1, kMessageFolder);
        if (found != LB_ERR) m_listAvailable->DeleteString(found);
    }
    m_listChosen->SetCurSel(0);
    // Needed after the loop, which may have set the tick, so that the check box shows it.
    UpdateData(false);
    ApplyButtonRule();
    SetButtonLooks(*this, {{IDC_INCLUDE, 215, "Include selected variable"},
                           {IDC_INCLUDE_ALL, 214, "Include all variables"},
                           {IDC_EXCLUDE, 211, "Exclude selected variable"},
                           {IDC_EXCLUDE_ALL, 213, "Exclude all variables"},
                           {IDC_MOVE_UP, 216, "Variables move up"},
                           {IDC_MOVE_DOWN, 212, "Variables move down"},
                           {IDC_DATE_FORMAT, 218, "Select date format"}});
    return true;
}

void CDlgRenamingInstanceList::ApplyButtonRule() {
    const bool available = m_listAvailable->GetCount() > 0;
    EnableDlgItem(IDC_INCLUDE, available);
    EnableDlgItem(IDC_INCLUDE_ALL, available);
    // One chosen row must always remain, so excluding needs at least two. MoveSelected does not
    // check this itself and relies on the disabled button.
    const bool excludable = m_listChosen->GetCount() >= 2;
    EnableDlgItem(IDC_EXCLUDE, excludable);
    EnableDlgItem(IDC_EXCLUDE_ALL, excludable);
    EnableDlgItem(IDC_DATE_FORMAT, holds(m_listChosen, kMessageDate));
    EnableDlgItem(IDC_REMOVE_RE_FW, holds(m_listChosen, kSubject));
    ApplyMoveRule();
}

// Runs on each selection change too, as the limits depend on the current row: of three rows, the
// first can only go down and the last only up.
void CDlgRenamingInstanceList::ApplyMoveRule() {
    const int count = m_listChosen->GetCount();
    const int current = m_listChosen->GetCurSel();
    const bool movable = current >= 0 && count >= 2;
    EnableDlgItem(IDC_MOVE_UP, movable && current != 0);
    EnableDlgItem(IDC_MOVE_DOWN, movable && current != count - 1);
}

void CDlgRenamingInstanceList::MoveSelected(ListBox* from, ListBox* to) {
    const int current = from->GetCurSel();
    if (current < 0) return;
    const QString name = from->GetText(current);
    from->DeleteString(current);
    // Selects the row that moved into the gap, or the first when the last was taken. Taking row 1
    // of three selects the new row 1; taking row 2 selects row 0.
    if (from->GetCount() > 0) from->SetCurSel(current < from->GetCount() ? current : 0);
    // Index -1 appends, so an excluded variable goes to the end of the available list, not back to
    // its catalogue place.
    to->SetCurSel(to->InsertString(-1, name));
    ApplyButtonRule();
}

// Rebuilds from the catalogue instead of moving rows, so any order the user had made is replaced
// by the catalogue's.
void CDlgRenamingInstanceList::IncludeAll() {
    m_listAvailable->ResetContent();
    m_listChosen->ResetContent();
    for (int i = 0; i < Variables().size(); ++i) m_listChosen->InsertString(i, Variables()[i]);
    m_listChosen->SetCurSel(0);
    ApplyButtonRule();
}

// Message Folder stays behind as the one chosen row. It was just inserted with the catalogue, so
// the search for it below always finds it.
void CDlgRenamingInstanceList::ExcludeAll() {
    m_listAvailable->ResetContent();
    m_listChosen->ResetContent();
    for (int i = 0; i < Variables().size(); ++i) m_listAvailable->InsertString(i, Variables()[i]);
    m_listChosen->InsertString(0, kMessageFolder);
    m_listAvailable->DeleteString(m_listAvailable->FindStringExact(-1, kMessageFolder));
    m_listAvailable->SetCurSel(0);
    m_listChosen->SetCurSel(0);
    ApplyButtonRule();
}

// The step is -1 or 1. Deleting first and inserting at the target swaps neighbours: moving A down
// in A, B, C leaves B, C, and inserting at 1 gives B, A, C.
void CDlgRenamingInstanceList::MoveChosen(int step) {
    const int current = m_listChosen->GetCurSel();
    const int target = current + step;
    if (current < 0 || target < 0 || target >= m_listChosen->GetCount()) return;
    const QString name = m_listChosen->GetText(current);
    m_listChosen->DeleteString(current);
    m_listChosen->InsertString(target, name);
    m_listChosen->SetCurSel(target);
    ApplyMoveRule();
}

void CDlgRenamingInstanceList::OnDateFormat() {
    CVelkoDateFormat chooser(this);
    chooser.m_strDatePattern = m_strDatePattern;
    // Cancelling the chooser keeps the old pattern, since it works on a copy.
    if (chooser.DoModal() == IDOK) m_strDatePattern = chooser.GetDatePattern();
}

void CDlgRenamingInstanceList::OnOK() {
    // Reads the tick that the loop below depends on.
    UpdateData(true);
    if (m_listChosen->GetCount() == 0) {
        MessageBox(QStringLiteral("Please select at least one file name variable."), QString(), MB_OK);
        return;
    }
    m_lstVariables.clear();
    for (int i = 0; i < m_listChosen->GetCount(); ++i) {
        const QString name = m_listChosen->GetText(i);
        // With the box ticked, the rows File Name and Message Subject are stored as "File Name"
        // and "Message Subject Without RE or FW", which SetVariables recognises next time. A tick
        // without a subject row changes nothing.
        m_lstVariables << (name == kSubject && m_bRemoveReFw == 1 ? kSubjectWithoutReFw : name);
    }
    EndDialog(IDOK);
}
