// The Rules page's grid of rules, in the order the programs apply them.
#pragma once

#include <memory>

#include "common/rules/RuleRecord.h"
#include "platform/ui/Grid.h"

class CVelkoMainRulePage;

// Four columns: the processing mode (an icon cell, the only one the user edits: 0 "Automatic",
// 1 "Manual"), the hidden rule id, the rule name and the target folder. A row's position is its
// rule's priority minus one. The header's columns are not sorted, moved or hidden by the user.
class CVelkoGriedCtrl : public platform::ui::CBCGPGridCtrl {
    Q_OBJECT
public:
    enum Column { COLUMN_MODE = 0, COLUMN_RULE_ID = 1, COLUMN_RULE_NAME = 2, COLUMN_TARGET = 3 };
    enum Mode { MODE_AUTOMATIC = 0, MODE_MANUAL = 1 };

    explicit CVelkoGriedCtrl(CVelkoMainRulePage* page, QWidget* parent = nullptr);
    ~CVelkoGriedCtrl() override;

    // Sets up the header and columns and adds one row per stored rule in priority order; a rule
    // list that cannot be loaded leaves the grid empty.
    void FillRules();
    // A row of the four values, its cells read-only but the mode.
    std::unique_ptr<platform::ui::CBCGPGridRow> MakeRow(int mode, std::int32_t ruleId, const QString& name,
                                                        const QString& target);
    // Rewrites a row's four cells (the changed flags start afresh).
    void SetRowValues(platform::ui::CBCGPGridRow* row, int mode, std::int32_t ruleId, const QString& name,
                      const QString& target);
    // The row's mode index (MODE_MANUAL only for "Manual") and its rule id text.
    static int RowMode(const platform::ui::CBCGPGridRow* row);
    static QString RowRuleId(const platform::ui::CBCGPGridRow* row);
    static QString RowText(const platform::ui::CBCGPGridRow* row, int column);

    CVelkoMainRulePage* page() const { return m_pPage; }

private:
    CVelkoMainRulePage* m_pPage;
};
