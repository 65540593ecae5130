// The rule editing windows: step 1 of the rule wizard, the rule's name, type and automatic
// processing, with Inherit and Undo.
#pragma once

#include <QStringList>

#include "Selvorant/PropertyPageExGen.h"

class CVelkoRuleSheet;

// Edits the general part of the sheet's edited rule and sets the wizard's caption. Inherit takes
// over the settings of a stored rule picked from the rule list, Undo goes back to the stored
// settings; both keep the edited rule's id and priority and have every page load again.
class CVelkoRuleGeneralPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleGeneralPage();
    ~CVelkoRuleGeneralPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    // Enables or disables the page's controls while another page keeps the user waiting; Undo
    // gets back the state it had at the last successful Next.
    void EnableControls(bool on);

    QString m_strRuleName;
    QStringList m_lstRuleNames;
    QString m_strStartName;
    bool m_bUndoEnabled = false;

private:
    CVelkoRuleSheet* sheet() const;
    void LoadControls();
    void SaveControls();
    void OnInherit();
    void OnUndo();
};
