// The rule editing windows: step 8 of the rule wizard, when the rule runs on its own.
#pragma once

#include <array>
#include <cstdint>

#include "Selvorant/PropertyPageExGen.h"
#include "platform/com/OleDateTime.h"

class CVelkoRuleSheet;

// Edits the schedule of the sheet's edited rule: whether the scheduler runs it, at which time,
// on which days, from and until which date, which messages it takes and what it skips. An
// unscheduled rule keeps its stored schedule but shows the page's own values.
class CVelkoRuleSchedulingPage : public CPropertyPageExGen {
    Q_OBJECT
public:
    CVelkoRuleSchedulingPage();
    ~CVelkoRuleSchedulingPage() override;

    bool OnInitDialog() override;
    bool OnSetActive() override;
    platform::ui::LRESULT OnWizardNext() override;
    void DoDataExchange(platform::ui::DataExchange& dx) override;

    QString m_strMessageSelection = QStringLiteral("All Messages");
    platform::ui::ComboBox* m_cmbMessageSelection = nullptr;
    int m_nIgnoreProcessed = 1;
    int m_nScheduled = 0;
    int m_nEndChoice = 1;  // 0 the end date applies, 1 no end date
    int m_nSkipRollback = 0;
    std::array<int, 7> m_nDays{1, 1, 1, 1, 1, 1, 1};  // Monday first
    platform::com::OleDateTime m_dtStartDate = platform::com::OleDateTime::currentTime();
    platform::com::OleDateTime m_dtStartTime = platform::com::OleDateTime::currentTime();
    platform::com::OleDateTime m_dtEndDate = platform::com::OleDateTime::currentTime();

private:
    CVelkoRuleSheet* sheet() const;
    void EnableControls(bool on);
    void LoadFromRule();
    void SaveToRule();
    void OnScheduledClicked();
};
