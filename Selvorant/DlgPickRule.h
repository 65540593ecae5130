// The rule editing windows: the rule picker, which lists the stored rules and returns the id of
// the one chosen.
#pragma once

#include "common/windows/GenericListCtrl.h"
#include "platform/ui/Dialog.h"

// Reads the rule list itself, through a rule store of its own, in priority order; the id column
// is invisible and cannot be dragged open. A list that cannot be read stays empty.
class CDlgPickRule : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgPickRule(QWidget* parent = nullptr);
    ~CDlgPickRule() override;

    // The decimal id of the row chosen with OK; empty before.
    QString GetSelectedRuleId() const { return m_strRuleId; }

    bool OnInitDialog() override;
    void OnOK() override;

    QString m_strRuleId;
    CGenericListCtrl m_listCtrl;

private:
    void LoadRuleList();
};
