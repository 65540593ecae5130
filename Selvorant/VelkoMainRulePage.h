// The main sheet's Rules page: the rules in the order the programs apply them, their processing
// modes, the buttons that make, edit, delete, move, export, import and run rules, and the
// coloured details of the selected rule.
#pragma once

#include "common/rules/RuleRecord.h"
#include "platform/ui/PropertySheet.h"

class CVelkoGriedCtrl;
namespace platform::ui {
class CBCGPGridRow;
class RichEdit;
}  // namespace platform::ui

// Posted by the page to itself: wParam 1 refreshes the button states, 2 enables the sheet's
// Apply button when the current row's processing mode was changed by the user.
constexpr unsigned WM_APP_RULE_PAGE_UPDATE = 0x4E9;

// Moves and mode changes live in the grid until the sheet applies the page; new, edited,
// imported and deleted rules are stored at once.
class CVelkoMainRulePage : public platform::ui::PropertyPage {
    Q_OBJECT
public:
    CVelkoMainRulePage();
    ~CVelkoMainRulePage() override;

    bool OnInitDialog() override;
    bool OnApply() override;

    void OnBnClickedNewRule();
    void OnBnClickedEditRule();
    void OnBnClickedDeleteRule();
    void OnBnClickedMoveUp();
    void OnBnClickedMoveDown();
    void OnBnClickedExportRule();
    void OnBnClickedImportRule();
    void OnBnClickedRunNow();
    void OnGridItemChanged();
    platform::ui::LRESULT OnRulePageUpdate(platform::ui::WPARAM wParam, platform::ui::LPARAM lParam);

    // Rebuilds the details text of the rule with that decimal id; empty for an empty id or a
    // rule that cannot be loaded.
    void ShowRuleDetails(const QString& ruleId);
    void AppendDetailsText(const QString& text, platform::ui::COLORREF colour);
    void UpdateButtonStates();
    void UpdateMoveButtons();
    // Stores every row's processing mode and position in one go; false when nothing was stored.
    bool SaveRuleOrder();

    CVelkoGriedCtrl* grid() const { return m_pGrid; }
    platform::ui::RichEdit* details() const;
    int lastShownRow() const { return m_nLastShownRow; }

private:
    // The export path for a chosen name: unchanged when it ends in ".dat" (any case), else with
    // ".dat" appended.
    static QString ExportPath(const QString& chosen);
    // Runs the rule wizard on the rule (0: a new one); true when it ended with Finish, with the
    // edited rule in `rule`.
    bool RunRuleWizard(int ruleId, ST_RULE_INFO& rule);
    // Appends the rule's row and makes it the shown one.
    void AppendRuleRow(const ST_RULE_INFO& rule);
    // Selects the row without notifications, remembers it as shown and shows its details.
    void SelectAndShow(platform::ui::CBCGPGridRow* row);
    void MoveCurrentRow(int by, int buttonId);
    void EnableApply();
    // Keeps the focus on the button when it is still enabled, else moves it to the next control.
    void KeepFocus(int buttonId);

    CVelkoGriedCtrl* m_pGrid = nullptr;
    int m_nLastShownRow = -1;
    bool m_bNotify = false;
};
