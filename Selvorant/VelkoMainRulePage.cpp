/*
 * Runs the rules grid and its buttons, with the grid as the working copy of order and modes. New,
 * Edit, Import and Delete change the database first and the grid only if that worked, while
 * OnApply stores order and modes through SaveRuleOrder and then posts the notice. Selecting a row
 * loads its rule to fill the details box. SelectAndShow, moving and deleting clear m_bNotify while
 * they change the grid, so that OnGridItemChanged ignores the messages they cause, and
 * m_nLastShownRow holds the position of the row last shown.
 */
#include "Selvorant/VelkoMainRulePage.h"

#include "Selvorant/DlgUniqueRuleName.h"
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/RuleDetailsText.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoGriedCtrl.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "Selvorant/VelkoRunNow.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/RuleFile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resources.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

const QString kRuleFileFilter = QStringLiteral("Data Files (*.dat *.xls);;All Files (*)");

struct ST_RULE_BUTTON {
    int id;
    int icon;
    const char* tooltip;
};

constexpr ST_RULE_BUTTON kButtons[] = {
    {IDC_NEW_RULE, IDI_NEW_RULE, "Create new Rule to manage attachment(s)"},
    {IDC_EDIT_RULE, IDI_EDIT, "Edit Rule"},
    {IDC_DELETE_RULE, IDI_DELETE, "Delete Rule"},
    {IDC_PRIORITY_UP, IDI_UP, "Set higher priority"},
    {IDC_PRIORITY_DOWN, IDI_DOWN, "Set lower priority"},
    {IDC_EXPORT_RULE, IDI_EXPORT, "Export Rule definition to a file"},
    {IDC_IMPORT_RULE, IDI_IMPORT, "Import previously saved Rule"},
    {IDC_RUN_NOW, IDI_RUN_NOW, "Run Rule(s) manually"},
};

// Only the exact value 1 counts as automatic. Any other value shows as Manual, which SaveRuleOrder
// stores as 0.
int ModeOf(const ST_RULE_INFO& rule) {
    return rule.generalPage.automaticProcessing == 1 ? CVelkoGriedCtrl::MODE_AUTOMATIC
                                                     : CVelkoGriedCtrl::MODE_MANUAL;
}

}  // namespace

CVelkoMainRulePage::CVelkoMainRulePage() : PropertyPage((RegisterMainWindowResources(), IDD_MAIN_RULE_PAGE)) {
    onClicked(IDC_NEW_RULE, [this] { OnBnClickedNewRule(); });
    onClicked(IDC_EDIT_RULE, [this] { OnBnClickedEditRule(); });
    onClicked(IDC_DELETE_RULE, [this] { OnBnClickedDeleteRule(); });
    onClicked(IDC_PRIORITY_UP, [this] { OnBnClickedMoveUp(); });
    onClicked(IDC_PRIORITY_DOWN, [this] { OnBnClickedMoveDown(); });
    onClicked(IDC_EXPORT_RULE, [this] { OnBnClickedExportRule(); });
    onClicked(IDC_IMPORT_RULE, [this] { OnBnClickedImportRule(); });
    onClicked(IDC_RUN_NOW, [this] { OnBnClickedRunNow(); });
    // Both grid messages lead to one handler, which compares row positions to see whether the
    // details must be loaded again.
    const auto gridChanged = [this](WPARAM, LPARAM) -> LRESULT {
        OnGridItemChanged();
        return 0;
    };
    onMessage(BCGM_GRID_SEL_CHANGED, gridChanged);
    onMessage(BCGM_GRID_ITEM_CHANGED, gridChanged);
    onMessage(WM_APP_RULE_PAGE_UPDATE, [this](WPARAM w, LPARAM l) { return OnRulePageUpdate(w, l); });
}

CVelkoMainRulePage::~CVelkoMainRulePage() = default;

RichEdit* CVelkoMainRulePage::details() const { return item<RichEdit>(IDC_RULE_DETAILS); }

bool CVelkoMainRulePage::OnInitDialog() {
    PropertyPage::OnInitDialog();
    QWidget* place = GetDlgItem(IDC_GRID_PLACE);
    m_pGrid = new CVelkoGriedCtrl(this);
    addControl(IDC_RULE_GRID, m_pGrid, place ? place->geometry() : QRect());
    m_pGrid->setFocusPolicy(Qt::StrongFocus);
    m_pGrid->FillRules();
    if (CBCGPGridRow* first = m_pGrid->GetRow(0)) SelectAndShow(first);
    // Notifications start only here, after the fill and the first selection, whose messages would
    // otherwise reach OnGridItemChanged. The button states are therefore set by a direct call
    // below.
    m_bNotify = true;
    for (const ST_RULE_BUTTON& b : kButtons)
        if (auto* button = item<Button>(b.id)) {
            button->SetImage(b.icon);
            button->SetTooltip(QString::fromLatin1(b.tooltip));
        }
    UpdateButtonStates();
    return true;
}

void CVelkoMainRulePage::SelectAndShow(CBCGPGridRow* row) {
    // The earlier value is put back instead of true, because OnInitDialog calls this while
    // notifications are still off. The row is used without a test and must not be null.
    const bool notify = m_bNotify;
    m_bNotify = false;
    m_pGrid->SetCurSel(row);
    m_bNotify = notify;
    m_nLastShownRow = row->GetRowId();
    ShowRuleDetails(CVelkoGriedCtrl::RowRuleId(row));
}

void CVelkoMainRulePage::UpdateButtonStates() {
    const int rows = m_pGrid->GetRowCount();
    const bool selected = rows > 0 && m_pGrid->GetCurSel() != nullptr;
    for (int id : {IDC_EDIT_RULE, IDC_DELETE_RULE, IDC_EXPORT_RULE}) EnableDlgItem(id, selected);
    // Running needs only that some rule exists, not that one is selected.
    EnableDlgItem(IDC_RUN_NOW, rows > 0);
    EnableDlgItem(IDC_NEW_RULE, true);
    EnableDlgItem(IDC_IMPORT_RULE, true);
    UpdateMoveButtons();
}

void CVelkoMainRulePage::UpdateMoveButtons() {
    const int rows = m_pGrid->GetRowCount();
    const CBCGPGridRow* current = m_pGrid->GetCurSel();
    // With three rows, row 0 can only go down, row 2 only up and row 1 both ways. A single row, or
    // no selection, disables both buttons.
    const int s = current ? current->GetRowId() : -1;
    EnableDlgItem(IDC_PRIORITY_UP, rows >= 2 && current && s > 0);
    EnableDlgItem(IDC_PRIORITY_DOWN, rows >= 2 && current && s < rows - 1);
}

void CVelkoMainRulePage::OnGridItemChanged() {
    if (!m_bNotify) return;
    if (CBCGPGridRow* row = m_pGrid->GetCurSel()) {
        const int position = row->GetRowId();
        // While m_nLastShownRow is -1 no row has been shown yet; both tests on the position then
        // fail, and only the button refresh is posted.
        if (position != m_nLastShownRow && m_nLastShownRow != -1) {
            ShowRuleDetails(CVelkoGriedCtrl::RowRuleId(row));
            m_nLastShownRow = position;
        }
        // After the step above this also holds for a newly selected row, so message 2 goes out
        // then too. OnRulePageUpdate looks at the cells' changed flags to decide about Apply.
        if (position == m_nLastShownRow) PostMessage(this, WM_APP_RULE_PAGE_UPDATE, 2, 0);
    }
    PostMessage(this, WM_APP_RULE_PAGE_UPDATE, 1, 0);
}

LRESULT CVelkoMainRulePage::OnRulePageUpdate(WPARAM wParam, LPARAM) {
    if (wParam == 1) {
        UpdateButtonStates();
    } else if (wParam == 2) {
        // This is the row selected when the message arrives, which need not be the one that was
        // selected when it was posted.
        const CBCGPGridRow* row = m_pGrid->GetCurSel();
        const CBCGPGridItem* mode = row ? row->GetItem(CVelkoGriedCtrl::COLUMN_MODE) : nullptr;
        const CBCGPGridItem* name = row ? row->GetItem(CVelkoGriedCtrl::COLUMN_RULE_NAME) : nullptr;
        if (mode && name && mode->IsChanged() && !name->IsChanged()) EnableApply();
    }
    return 0;
}

void CVelkoMainRulePage::EnableApply() {
    if (PropertySheet* sheet = GetParentSheet()) sheet->EnableDlgItem(ID_APPLY_NOW, true);
}

bool CVelkoMainRulePage::RunRuleWizard(int ruleId, ST_RULE_INFO& rule) {
    // Both bitmaps are required. If one cannot be loaded, the caller gets the same false as for a
    // cancelled wizard.
    if (Resources::bitmap(IDB_WIZARD_WATERMARK).isNull() || Resources::bitmap(IDB_WIZARD_HEADER).isNull())
        return false;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    if (!sheet.LoadRule(ruleId)) return false;
    sheet.m_psh.dwFlags |= PSH_WIZARD;
    // `rule` is written only after Finish, so a false result leaves the caller's record untouched.
    if (sheet.DoModal() != ID_WIZFINISH) return false;
    rule = sheet.m_ruleInfo;
    return true;
}

void CVelkoMainRulePage::AppendRuleRow(const ST_RULE_INFO& rule) {
    const int index = m_pGrid->AddRow(m_pGrid->MakeRow(
        ModeOf(rule), rule.generalPage.ruleId, rule.generalPage.ruleName, rule.targetPage.targetFolder));
    // The rule must already be stored and carry its id: the row keeps that id, and SelectAndShow
    // uses it to load the details from the database.
    SelectAndShow(m_pGrid->GetRow(index));
    UpdateButtonStates();
    EnableApply();
}

void CVelkoMainRulePage::OnBnClickedNewRule() {
    ST_RULE_INFO rule;
    if (!RunRuleWizard(0, rule)) return;
    CRuleDatabase database;
    if (database.AddRule(rule) != 1) return;
    AppendRuleRow(rule);
}

void CVelkoMainRulePage::OnBnClickedEditRule() {
    CBCGPGridRow* row = m_pGrid->GetCurSel();
    if (!row) return;
    // This one id serves the wizard, the update and the rewritten cells, so the row keeps its id
    // whatever the edited record holds.
    const QString ruleId = CVelkoGriedCtrl::RowRuleId(row);
    ST_RULE_INFO rule;
    if (!RunRuleWizard(ruleId.toInt(), rule)) return;
    {
        CRuleDatabase database;
        if (database.UpdateRule(ruleId, rule) != 1) return;
    }
    m_pGrid->SetRowValues(row, ModeOf(rule), ruleId.toInt(), rule.generalPage.ruleName,
                          rule.targetPage.targetFolder);
    row->Redraw();
    // The row's position has not changed, so OnGridItemChanged would not load the details again;
    // SelectAndShow does so regardless of position.
    SelectAndShow(row);
    UpdateButtonStates();
    EnableApply();
}

void CVelkoMainRulePage::OnBnClickedDeleteRule() {
    if (CBCGPGridRow* row = m_pGrid->GetCurSel()) {
        const QString name = CVelkoGriedCtrl::RowText(row, CVelkoGriedCtrl::COLUMN_RULE_NAME);
        const QString question = QStringLiteral("Are you sure you want to delete the rule ") +
                                 QLatin1Char('"') + name + QStringLiteral("\"?");
        if (MessageBox(question, PRODUCT_TITLE, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            const QString ruleId = CVelkoGriedCtrl::RowRuleId(row);
            int deleted = 0;
            {
                CRuleDatabase database;
                deleted = database.DeleteRule(ruleId);
            }
            // The scheduler drops the rule from its list even when the store kept it.
            NotifySchedulerRuleDeleted(ruleId.toInt());
            if (deleted == 1) {
                const int position = row->GetRowId();
                // Messages sent during the removal would be judged against the position of a row
                // that is going away, so they are ignored.
                m_bNotify = false;
                m_pGrid->RemoveRow(position);
                m_bNotify = true;
                const int rows = m_pGrid->GetRowCount();
                if (rows > 0) {
                    // The row that moves up into the gap is shown next. Deleting row 1 of four
                    // shows the new row 1; deleting row 3 leaves three rows, 3 < 3 fails, and row
                    // 0 is shown.
                    SelectAndShow(m_pGrid->GetRow(position < rows ? position : 0));
                } else {
                    m_pGrid->SetCurSel(nullptr);
                    details()->Clear();
                }
                EnableApply();
            }
            UpdateButtonStates();
        }
    }
    // Reached after No and without a selection as well. Once the last rule is gone the button is
    // disabled, and KeepFocus looks for another control.
    KeepFocus(IDC_DELETE_RULE);
}

void CVelkoMainRulePage::MoveCurrentRow(int by, int buttonId) {
    CBCGPGridRow* row = m_pGrid->GetCurSel();
    if (!row) return;
    const int s = row->GetRowId();
    const int target = s + by;
    if (target < 0 || target >= m_pGrid->GetRowCount()) return;
    // The values are copied into a fresh row first, because `row` must not be used after
    // RemoveRow.
    auto moved = m_pGrid->MakeRow(CVelkoGriedCtrl::RowMode(row), CVelkoGriedCtrl::RowRuleId(row).toInt(),
                                  CVelkoGriedCtrl::RowText(row, CVelkoGriedCtrl::COLUMN_RULE_NAME),
                                  CVelkoGriedCtrl::RowText(row, CVelkoGriedCtrl::COLUMN_TARGET));
    m_bNotify = false;
    m_pGrid->RemoveRow(s);
    // `target` is the position after the removal. In A B C, moving A down takes it out and inserts
    // it at 1, giving B A C; moving C up also inserts at 1, giving A C B.
    const int index = m_pGrid->InsertRowAt(target, std::move(moved));
    m_pGrid->SetCurSel(m_pGrid->GetRow(index));
    // The same rule stays selected, so its details remain valid and only the remembered position
    // changes.
    m_nLastShownRow = index;
    m_bNotify = true;
    UpdateMoveButtons();
    EnableApply();
    KeepFocus(buttonId);
}

void CVelkoMainRulePage::OnBnClickedMoveUp() { MoveCurrentRow(-1, IDC_PRIORITY_UP); }

void CVelkoMainRulePage::OnBnClickedMoveDown() { MoveCurrentRow(1, IDC_PRIORITY_DOWN); }

void CVelkoMainRulePage::KeepFocus(int buttonId) {
    QWidget* button = GetDlgItem(buttonId);
    if (!button) return;
    if (button->isEnabled()) {
        button->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A disabled button cannot keep the focus, so this walks the focus chain once round and takes
    // the first enabled, visible control of this page that Tab can reach. Coming back to the
    // button ends the search with the focus left as it is.
    for (QWidget* next = button->nextInFocusChain(); next && next != button; next = next->nextInFocusChain())
        if (isAncestorOf(next) && next->isEnabled() && next->isVisibleTo(this) &&
            (next->focusPolicy() & Qt::TabFocus)) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
}

QString CVelkoMainRulePage::ExportPath(const QString& chosen) {
    // Only the text from the last dot on counts: "rules.DAT" stays as it is, "rules.xls" becomes
    // "rules.xls.dat", and a bare ".dat", with its dot at 0, becomes ".dat.dat".
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && chosen.mid(dot).compare(QLatin1String(".dat"), Qt::CaseInsensitive) == 0) return chosen;
    return chosen + QStringLiteral(".dat");
}

void CVelkoMainRulePage::OnBnClickedExportRule() {
    const CBCGPGridRow* row = m_pGrid->GetCurSel();
    if (!row) return;
    const QString chosen =
        Shell::getSaveFileName(this, QStringLiteral("Save As"), QString(), kRuleFileFilter);
    if (chosen.isEmpty()) return;
    CRuleFile file;
    const bool opened = file.OpenForExport(ExportPath(chosen));
    ST_RULE_INFO rule;
    int loaded = 0;
    {
        CRuleDatabase database;
        loaded = database.LoadRule(CVelkoGriedCtrl::RowRuleId(row), rule);
    }
    // Writing needs both an open file and a loaded rule, yet an opened file is closed in either
    // case.
    if (opened && loaded) file.ExportRule(rule);
    // The export is silent: a file that could not be written whole keeps no new content.
    if (opened) file.Close();
}

void CVelkoMainRulePage::OnBnClickedImportRule() {
    const QString chosen = Shell::getOpenFileName(this, QStringLiteral("Open"), QString(), kRuleFileFilter);
    if (chosen.isEmpty()) return;
    ST_RULE_INFO rule;
    {
        CRuleFile file;
        if (!file.OpenForImport(chosen)) return;
        const int imported = file.ImportRule(rule);
        // Closed before the result is tested, so a failed import takes the same path.
        file.Close();
        if (imported != 1) return;
    }
    QStringList names;
    {
        CRuleDatabase database;
        if (database.LoadRuleNames(names) != 1) return;
    }
    // Case matters here: "Mail" and "mail" count as different names. Answering No or cancelling
    // the name dialog drops the import, and nothing has been stored by then.
    if (names.contains(rule.generalPage.ruleName, Qt::CaseSensitive)) {
        if (AfxMessageBox(
                QStringLiteral("A rule with this name already exist. Do you want to replace rule name."),
                MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        CDlgUniqueRuleName nameDialog(this);
        nameDialog.SetExistingNames(names);
        if (nameDialog.DoModal() != IDOK) return;
        rule.generalPage.ruleName = nameDialog.m_strRuleName;
    }
    {
        CRuleDatabase database;
        if (database.AddRule(rule) != 1) return;
    }
    AppendRuleRow(rule);
}

void CVelkoMainRulePage::OnBnClickedRunNow() {
    CVelkoRunNow dialog(this);
    dialog.DoModal();
}

bool CVelkoMainRulePage::SaveRuleOrder() {
    std::vector<CRuleDatabase::ST_RULE_ORDER_ENTRY> entries;
    for (int i = 0; i < m_pGrid->GetRowCount(); ++i) {
        const CBCGPGridRow* row = m_pGrid->GetRow(i);
        // Row 0 gets priority "1", row 1 gets "2" and so on. The stored flag is 1 for automatic
        // and 0 for manual, the reverse of the grid's Mode values.
        entries.push_back({CVelkoGriedCtrl::RowRuleId(row),
                           CVelkoGriedCtrl::RowMode(row) == CVelkoGriedCtrl::MODE_MANUAL ? 0 : 1,
                           QString::number(i + 1)});
    }
    CRuleDatabase database;
    return database.SetProcessingAndPriorities(entries) == 1;
}

bool CVelkoMainRulePage::OnApply() {
    // A failed save keeps the sheet open on the order the user made; the store showed why.
    if (!SaveRuleOrder()) return false;
    // The notice must follow the save, so that a program reading the rules because of it finds the
    // new order.
    PostRulesChangedNotice();
    return PropertyPage::OnApply();
}

void CVelkoMainRulePage::ShowRuleDetails(const QString& ruleId) {
    RichEdit* text = details();
    // Clearing comes before both early returns, so the text of the rule shown before cannot remain
    // under another selection.
    text->Clear();
    if (ruleId.isEmpty()) return;
    ST_RULE_INFO rule;
    {
        CRuleDatabase database;
        if (!database.LoadRule(ruleId, rule)) return;
    }
    for (const ST_DETAILS_RUN& run : BuildRuleDetailsText(rule)) AppendDetailsText(run.text, run.colour);
    // Brings the view back to the top after the runs have been appended at the end.
    text->moveCursor(QTextCursor::Start);
}

void CVelkoMainRulePage::AppendDetailsText(const QString& text, COLORREF colour) {
    details()->AppendRun(text, colour);
}
