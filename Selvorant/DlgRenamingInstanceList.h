// The rule editing windows: the chooser of the template variables that build a saved
// attachment's new name, in order, with the subject's reply-prefix choice and the date pattern.
#pragma once

#include <QStringList>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

// Shown any number of times by the File Renaming page, which hands it the rule's list whenever it
// loads the rule; the list, the date pattern and the reply-prefix flag keep their values between
// showings. At least one variable stays chosen.
class CDlgRenamingInstanceList : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgRenamingInstanceList(QWidget* parent = nullptr);
    ~CDlgRenamingInstanceList() override;

    // The variables in their standard order.
    static const QStringList& Variables();

    // Takes a copy of the names; the reply-prefix flag follows the list: set when it holds the
    // subject without RE or FW, else cleared.
    void SetVariables(const QStringList& names);
    // Appends the names, in order.
    void GetVariables(QStringList& names) const { names << m_lstVariables; }
    QString GetDatePattern() const { return m_strDatePattern; }

    // Each showing opens afresh on the list the chooser holds.
    int DoModal() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strDatePattern = QStringLiteral("dd/mm/yyyy");
    platform::ui::ListBox* m_listAvailable = nullptr;
    platform::ui::ListBox* m_listChosen = nullptr;
    int m_bRemoveReFw = 0;
    QStringList m_lstVariables;

private:
    void ApplyButtonRule();
    void ApplyMoveRule();
    void MoveSelected(platform::ui::ListBox* from, platform::ui::ListBox* to);
    void IncludeAll();
    void ExcludeAll();
    void MoveChosen(int step);
    void OnDateFormat();
};
