// The rule editing windows: the dialog that asks for a rule name no stored rule has.
#pragma once

#include <QStringList>

#include "platform/ui/Dialog.h"

// Proposes "New Rule", or the first of "New Rule 1", "New Rule 2", ... that is free, and ends
// with OK only for a name, blanks around it cut, that none of the caller's names equals.
class CDlgUniqueRuleName : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgUniqueRuleName(QWidget* parent = nullptr);
    ~CDlgUniqueRuleName() override;

    void SetExistingNames(const QStringList& names) { m_lstExistingNames = names; }
    // "New Rule" for 0, else "New Rule n", moved on past every taken name (case counts).
    QString MakeUniqueName(int number) const;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strRuleName;
    QStringList m_lstExistingNames;
};
