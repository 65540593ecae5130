/*
 * Shows the stored rules as grid rows and turns rows back into plain values. SetRowValues writes
 * the cells both for rows built by MakeRow and for rows rewritten later, and the static functions
 * read mode, id and texts back out of the cells.
 */
#include "Selvorant/VelkoGriedCtrl.h"

#include "common/rules/RuleDatabase.h"
#include "common/windows/IconListItem.h"

using platform::com::Variant;
using platform::ui::CBCGPGridItem;
using platform::ui::CBCGPGridRow;

namespace {
// The index is the Mode value, so the order must match the enum. Mode cells get a pointer to this
// list, which therefore has to outlive them.
const QStringList kModeTexts{QStringLiteral("Automatic"), QStringLiteral("Manual")};
constexpr int kColumns = 4;
}  // namespace

CVelkoGriedCtrl::CVelkoGriedCtrl(CVelkoMainRulePage* page, QWidget* parent)
    : CBCGPGridCtrl(parent), m_pPage(page) {}

CVelkoGriedCtrl::~CVelkoGriedCtrl() = default;

void CVelkoGriedCtrl::FillRules() {
    EnableHeader(true, 0);
    InsertColumn(COLUMN_MODE, QStringLiteral("Processing Mode"), 95);
    // The zero width hides the id, but its cell stays readable through RowRuleId.
    InsertColumn(COLUMN_RULE_ID, QStringLiteral("Rule ID"), 0);
    InsertColumn(COLUMN_RULE_NAME, QStringLiteral("Rule Name"), 70);
    InsertColumn(COLUMN_TARGET, QStringLiteral("Target Folder"), 149);
    std::vector<ST_ALL_RULE_TREE_INFO> rules;
    {
        CRuleDatabase database;
        if (!database.LoadRuleList(rules)) return;
    }
    for (const ST_ALL_RULE_TREE_INFO& rule : rules)
        AddRow(MakeRow(rule.automaticProcessing ? MODE_AUTOMATIC : MODE_MANUAL, rule.ruleId, rule.ruleName,
                       rule.targetFolder),
               false);
    AdjustLayout();
}

std::unique_ptr<CBCGPGridRow> CVelkoGriedCtrl::MakeRow(int mode, std::int32_t ruleId, const QString& name,
                                                       const QString& target) {
    std::unique_ptr<CBCGPGridRow> row = CreateRow(kColumns);
    SetRowValues(row.get(), mode, ruleId, name, target);
    return row;
}

void CVelkoGriedCtrl::SetRowValues(CBCGPGridRow* row, int mode, std::int32_t ruleId, const QString& name,
                                   const QString& target) {
    row->ReplaceItem(COLUMN_MODE, std::make_unique<CIconListItem>(Variant::fromI4(mode), &kModeTexts));
    // The array starts at the id column, hence the offset below: column 1 takes texts[0] and
    // column 3 takes texts[2].
    const QString texts[] = {QString::number(ruleId), name, target};
    for (int column = COLUMN_RULE_ID; column < kColumns; ++column) {
        auto item = std::make_unique<CBCGPGridItem>(Variant::fromString(texts[column - COLUMN_RULE_ID]));
        item->AllowEdit(false);
        row->ReplaceItem(column, std::move(item));
    }
}

int CVelkoGriedCtrl::RowMode(const CBCGPGridRow* row) {
    const auto* mode = row ? dynamic_cast<const CIconListItem*>(row->GetItem(COLUMN_MODE)) : nullptr;
    // Whatever is not clearly MODE_MANUAL counts as automatic, a null row or a mode cell of
    // another type included.
    return mode && mode->Code() == MODE_MANUAL ? MODE_MANUAL : MODE_AUTOMATIC;
}

QString CVelkoGriedCtrl::RowRuleId(const CBCGPGridRow* row) { return RowText(row, COLUMN_RULE_ID); }

QString CVelkoGriedCtrl::RowText(const CBCGPGridRow* row, int column) {
    const CBCGPGridItem* item = row ? row->GetItem(column) : nullptr;
    return item ? item->GetValue().toString() : QString();
}
