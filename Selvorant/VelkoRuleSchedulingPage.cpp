/*
 * Lets the user set when a rule runs on its own and copies that schedule between the window's
 * controls and the edited rule held by the sheet. The rule's values go into the members and from
 * there to the controls when the page is first shown, and again on activation while its reload
 * flag is 1. On Next the path runs backwards: controls to members, checks, then members to rule.
 * The page must belong to a rule sheet before it is shown, since the sheet pointer is used without
 * a null test.
 */
#include "Selvorant/VelkoRuleSchedulingPage.h"

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleSheet.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/MessageBox.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {
// The chosen text itself is what the rule stores as its message selection, so rewording an entry
// also changes what gets saved. The first entry is the one selected until the rule is loaded.
const char* const kSelections[] = {"All Messages", "Read Messages", "Unread Messages"};
}

CVelkoRuleSchedulingPage::CVelkoRuleSchedulingPage()
    : CPropertyPageExGen(IDD_SCHEDULING_PAGE, IDB_BANNER_SCHEDULING) {
    AddRuleWizardSteps();
    onClicked(IDC_SCHEDULE_ON, [this] { OnScheduledClicked(); });
    onClicked(IDC_SCHEDULE_HAS_END_DATE, [this] { EnableDlgItem(IDC_SCHEDULE_END_DATE, true); });
    onClicked(IDC_SCHEDULE_NO_END_DATE, [this] { EnableDlgItem(IDC_SCHEDULE_END_DATE, false); });
}

CVelkoRuleSchedulingPage::~CVelkoRuleSchedulingPage() = default;

CVelkoRuleSheet* CVelkoRuleSchedulingPage::sheet() const { return RuleSheetOf(this); }

void CVelkoRuleSchedulingPage::DoDataExchange(DataExchange& dx) {
    dx.CBString(IDC_SCHEDULE_SELECTION, m_strMessageSelection);
    dx.Control(IDC_SCHEDULE_SELECTION, m_cmbMessageSelection);
    dx.Check(IDC_SCHEDULE_IGNORE_PROCESSED, m_nIgnoreProcessed);
    dx.Check(IDC_SCHEDULE_ON, m_nScheduled);
    dx.Radio(IDC_SCHEDULE_HAS_END_DATE, m_nEndChoice);
    dx.Check(IDC_SCHEDULE_SKIP_ROLLBACK, m_nSkipRollback);
    for (int day = 0; day < 7; ++day) dx.Check(IDC_SCHEDULE_MONDAY + day, m_nDays[day]);
    dx.DateTime(IDC_SCHEDULE_START_DATE, m_dtStartDate);
    dx.DateTime(IDC_SCHEDULE_START_TIME, m_dtStartTime);
    dx.DateTime(IDC_SCHEDULE_END_DATE, m_dtEndDate);
}

bool CVelkoRuleSchedulingPage::OnInitDialog() {
    CPropertyPageExGen::OnInitDialog();
    // The list is filled before LoadFromRule, because the text that the load puts into the box
    // needs its entry to be there.
    if (auto* list = item<ComboBox>(IDC_SCHEDULE_SELECTION)) {
        for (const char* selection : kSelections) list->AddString(QString::fromLatin1(selection));
        list->SetCurSel(0);
    }
    LoadFromRule();
    // Marks the page as loaded, so that OnSetActive does not load the rule a second time.
    sheet()->SetPageReload(0, this);
    m_nBannerHeight = 70;
    m_nCurrentStep = 8;
    CreateStepLabels();
    return true;
}

bool CVelkoRuleSchedulingPage::OnSetActive() {
    CVelkoRuleSheet* owner = sheet();
    owner->SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (owner->GetPageReload(this) == 1) LoadFromRule();
    return CPropertyPageExGen::OnSetActive();
}

void CVelkoRuleSchedulingPage::EnableControls(bool on) {
    for (int id : {IDC_SCHEDULE_START_TIME_LABEL, IDC_SCHEDULE_START_TIME, IDC_SCHEDULE_DAYS_LABEL,
                   IDC_SCHEDULE_START_DATE_LABEL, IDC_SCHEDULE_START_DATE, IDC_SCHEDULE_HAS_END_DATE,
                   IDC_SCHEDULE_NO_END_DATE, IDC_SCHEDULE_SELECTION_LABEL, IDC_SCHEDULE_SELECTION,
                   IDC_SCHEDULE_IGNORE_PROCESSED, IDC_SCHEDULE_SKIP_ROLLBACK})
        EnableDlgItem(id, on);
    for (int id = IDC_SCHEDULE_MONDAY; id <= IDC_SCHEDULE_SUNDAY; ++id) EnableDlgItem(id, on);
    // Set apart from the controls above because it needs two conditions: the schedule is on and
    // the end choice is 0, "has an end date".
    EnableDlgItem(IDC_SCHEDULE_END_DATE, on && m_nEndChoice == 0);
}

// An unscheduled rule leaves the loop and the fields below untouched, so the members keep the
// values they already had. Bit 0 of weekDays is Monday and bit 6 is Sunday: 21 is 1 + 4 + 16 and
// ticks Monday, Wednesday and Friday.
void CVelkoRuleSchedulingPage::LoadFromRule() {
    const ST_SCHEDULING_PAGE& schedule = sheet()->m_ruleInfo.schedulingPage;
    m_nScheduled = schedule.isScheduled;
    if (m_nScheduled == 1) {
        m_nIgnoreProcessed = schedule.ignoreProcessed;
        m_nSkipRollback = schedule.skipRollback;
        m_strMessageSelection = schedule.messageSelection;
        m_dtStartTime = schedule.startTime;
        m_dtStartDate = schedule.startDate;
        for (int day = 0; day < 7; ++day) m_nDays[day] = (schedule.weekDays >> day) & 1;
        m_nEndChoice = schedule.noEndDate;
        if (m_nEndChoice == 0) m_dtEndDate = schedule.endDate;
    }
    UpdateData(false);
    EnableControls(m_nScheduled == 1);
}

void CVelkoRuleSchedulingPage::OnScheduledClicked() {
    // The member still holds the state from before the click, so "not 1" here means the box has
    // just been ticked. UpdateData must come after this line, or the test would be reversed.
    EnableControls(m_nScheduled != 1);
    UpdateData(true);
}

// Returning -1 keeps the wizard on this page and 0 lets it go on. An unscheduled rule skips the
// checks.
LRESULT CVelkoRuleSchedulingPage::OnWizardNext() {
    UpdateData(true);
    if (m_nScheduled == 1) {
        bool anyDay = false;
        for (int day : m_nDays) anyDay = anyDay || day == 1;
        if (!anyDay) {
            MessageBox(QStringLiteral("Please select at least one day."), QString(), MB_OK);
            return -1;
        }
        // The pickers show dates only, each keeping its own time of day: the end date may be
        // the start's day whatever the times, as the scheduler's due test counts it.
        if (m_nEndChoice == 0 && m_dtStartDate.isValid() && m_dtEndDate.isValid() &&
            m_dtEndDate.toDateTime().date() < m_dtStartDate.toDateTime().date()) {
            MessageBox(QStringLiteral("The End Date should not be less than Start Date."), QString(),
                       MB_OK | MB_ICONINFORMATION);
            // The end date is moved to the start date in both the member and the picker, so
            // pressing Next again passes this check.
            m_dtEndDate = m_dtStartDate;
            if (auto* end = item<DateTimeCtrl>(IDC_SCHEDULE_END_DATE)) end->SetTime(m_dtEndDate);
            return -1;
        }
    }
    SaveToRule();
    sheet()->SetPageReload(0, this);
    return 0;
}

void CVelkoRuleSchedulingPage::SaveToRule() {
    ST_SCHEDULING_PAGE& schedule = sheet()->m_ruleInfo.schedulingPage;
    schedule.isScheduled = m_nScheduled;
    // Only the switch is written for an unscheduled rule; its earlier times, days and selection
    // remain in the record.
    if (m_nScheduled != 1) return;
    schedule.ignoreProcessed = m_nIgnoreProcessed;
    schedule.skipRollback = m_nSkipRollback;
    schedule.messageSelection = m_strMessageSelection;
    // The mask is built from zero so that days no longer ticked drop out. Monday and Friday give 1
    // | 16 = 17.
    schedule.weekDays = 0;
    for (int day = 0; day < 7; ++day)
        if (m_nDays[day] == 1) schedule.weekDays |= 1 << day;
    schedule.startDate = m_dtStartDate;
    schedule.startTime = m_dtStartTime;
    schedule.noEndDate = m_nEndChoice;
    // Without an end date the stored one is left as it was, and noEndDate tells that it does not
    // apply.
    if (m_nEndChoice == 0) schedule.endDate = m_dtEndDate;
}
