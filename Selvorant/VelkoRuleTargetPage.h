// The rule editing windows: step 3 of the rule wizard, the folder on disk the attachments go to
// and the sub-folders named from message data below it.
#pragma once

#include <QStringList>

#include "Selvorant/PropertyPageExGen.h"

class CVelkoRuleSheet;

// Edits the target part of the edited rule: the folder (which must exist when the user goes on),
// whether sub-folders are made, the variables that name their levels in order, the subject's
// reply-prefix choice and the date format. A read-only sample shows the folder pattern; the
// File Renaming and Archive pages read it.
class CVelkoRuleTargetPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleTargetPage();
    ~CVelkoRuleTargetPage() override;

    // The sub-folder variables in their fixed order.
    static const QStringList& Variables();

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    int m_bRemoveReFw = 0;
    int m_bCreateSubFolder = 0;
    QString m_strTargetFolder;
    QString m_strDateFormat = QStringLiteral("dd/mm/yyyy");

private:
    CVelkoRuleSheet* sheet() const;
    void LoadFromRule();
    void SaveToRule();
    void ApplySubFolderSwitch();
    void ApplyButtonRule();
    void ApplyMoveRule();
    void UpdateSample();
    void MoveSelected(int fromId, int toId, int buttonId);
    void MoveAll(int toId, int fromId, int buttonId, bool moveFocus);
    void MoveVariable(int step);
    void OnBrowse();
    void OnDateFormat();
    void KeepFocus(int buttonId);
};
