// The rule editing windows: step 5 of the rule wizard, the names the saved attachments get and
// what happens when a file of that name is already there.
#pragma once

#include <QStringList>

#include "Selvorant/DlgRenamingInstanceList.h"
#include "Selvorant/PropertyPageExGen.h"

class CVelkoRuleSheet;

// Edits the renaming part of the edited rule: keep the name, name the file after one message
// value, or build the name from chosen variables; the date and counter formats; and whether an
// existing file gets a counted name, is left alone or is overwritten. The sample is built on the
// Target page's folder sample, or on the Archive page's zip sample when the rule compresses.
class CVelkoRuleFileRenamingPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleFileRenamingPage();
    ~CVelkoRuleFileRenamingPage() override;

    // The message values of the single-value mode, in list order.
    static const QStringList& MessageValues();

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    int m_nRenamingMode = 0;
    int m_nIfFileExists = 0;
    QString m_strMessageValue;
    QString m_strSample;
    CDlgRenamingInstanceList m_dlgInstanceList;
    QString m_strBaseSample;
    QString m_strCounterFormat = QStringLiteral("%02d");
    QStringList m_lstVariables;
    QString m_strDateFormat = QStringLiteral("dd/mm/yyyy");

private:
    CVelkoRuleSheet* sheet() const;
    int checkedMode() const;
    void ApplyMode(int mode);
    void ApplyMessageValueRule();
    void ApplyIfFileExists();
    void ApplyArchiveLink();
    void UpdateSample();
    void LoadFromRule();
    void SaveToRule();
    void ShowVariables();
    void OnVariables();
    void OnDateFormat();
    void OnCounterFormat();
};
