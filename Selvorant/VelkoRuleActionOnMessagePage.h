// The rule editing windows: step 7 of the rule wizard, what happens to a message afterwards.
#pragma once

#include "Selvorant/PropertyPageExGen.h"

class CVelkoRuleSheet;

// Edits what the engine does to a message once its attachments are saved: a flag of a chosen
// colour, read or unread, a copy or move to an Outlook folder chosen with the folder picker, and
// the saved attachments removed with or without a shortcut or description in their place.
class CVelkoRuleActionOnMessagePage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleActionOnMessagePage();
    ~CVelkoRuleActionOnMessagePage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    platform::ui::ComboBox* m_cmbFlag = nullptr;
    QString m_strFlag;
    platform::ui::Button* m_btnBrowse = nullptr;
    QString m_strTargetStoreEntryId;
    QString m_strTargetFolderEntryId;
    int m_nMarkChoice = 0;      // 0 read, 1 unread
    int m_nCopyMoveChoice = 0;  // 0 copy, 1 move
    platform::ui::Edit* m_edtFolder = nullptr;
    int m_nAttachmentChoice = 0;  // 0 delete, 1 and leave a shortcut, 2 and leave a description

private:
    CVelkoRuleSheet* sheet() const;
    void EnableFlag();
    void EnableMark();
    void EnableCopyMove();
    void EnableAttachmentAction();
    void SetBrowseTip(bool move);
    void LoadFromRule();
    void SaveToRule();
    void OnBrowse();
};
