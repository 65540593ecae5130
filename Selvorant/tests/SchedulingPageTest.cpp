/*
 * Drives the scheduling page of the rule wizard through its controls and checks what it shows,
 * which controls it enables and what Next writes to the rule. Small helpers turn the state of the
 * controls into plain values, such as a day mask, that compare directly with the fields of
 * ST_SCHEDULING_PAGE. Control checks run in a lambda while the wizard is open; the rule it leaves
 * is then read from m_rule or from the database. Some tests start from scheduledRule(), whose
 * values differ from the page's own, the others from an empty ST_RULE_INFO.
 */
#include <QTest>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/VelkoRuleSchedulingPage.h"
#include "WizardPageFixture.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;
using platform::com::OleDateTime;

namespace {

// Counts from 0, as GetActiveIndex() does. The page's own step number counts from 1, which is why
// m_nCurrentStep is expected to be 8.
constexpr int kSchedulingPage = 7;

// The controls that simply follow the scheduled box. The day boxes are left out because
// expectEnabled() reaches them by counting up from Monday, and the end date because it also
// depends on the end choice.
const int kOptions[] = {
    IDC_SCHEDULE_START_TIME_LABEL, IDC_SCHEDULE_START_TIME,      IDC_SCHEDULE_DAYS_LABEL,
    IDC_SCHEDULE_START_DATE_LABEL, IDC_SCHEDULE_START_DATE,      IDC_SCHEDULE_HAS_END_DATE,
    IDC_SCHEDULE_NO_END_DATE,      IDC_SCHEDULE_SELECTION_LABEL, IDC_SCHEDULE_SELECTION,
    IDC_SCHEDULE_IGNORE_PROCESSED, IDC_SCHEDULE_SKIP_ROLLBACK};

CVelkoRuleSchedulingPage& schedulingPage(CVelkoRuleSheet& wizard) {
    return pageAt<CVelkoRuleSchedulingPage>(wizard, kSchedulingPage);
}

QDateTime shown(CVelkoRuleSchedulingPage& page, int id) { return page.item<DateTimeCtrl>(id)->dateTime(); }

// Packs the day boxes into the form of weekDays: bit 0 is Monday, bit 6 is Sunday. With Monday,
// Wednesday and Friday checked it returns 1 + 4 + 16 = 0x15. It needs the seven day ids to be
// consecutive, starting at IDC_SCHEDULE_MONDAY.
int shownDays(CVelkoRuleSchedulingPage& page) {
    int mask = 0;
    for (int day = 0; day < 7; ++day)
        if (page.IsDlgButtonChecked(IDC_SCHEDULE_MONDAY + day)) mask |= 1 << day;
    return mask;
}

void click(CVelkoRuleSchedulingPage& page, int id) { clickButton(page.GetDlgItem(id)); }

// Every control but the scheduled box has the state; the end date only with "End Date".
void expectEnabled(CVelkoRuleSchedulingPage& page, bool on, bool endDate) {
    EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_SCHEDULE_ON)));
    // The id is streamed so that a failure tells which control of the list is wrong.
    for (int id : kOptions) EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), on) << id;
    for (int day = 0; day < 7; ++day) EXPECT_EQ(ownEnabled(page.GetDlgItem(IDC_SCHEDULE_MONDAY + day)), on);
    EXPECT_EQ(ownEnabled(page.GetDlgItem(IDC_SCHEDULE_END_DATE)), endDate);
}

// A schedule whose days, message selection, check boxes and end choice all differ from what the
// page shows for a new rule. A field that is not loaded therefore shows up as the page's own value
// instead of passing by chance.
ST_RULE_INFO scheduledRule() {
    ST_RULE_INFO r;
    r.generalPage.ruleName = QStringLiteral("Nightly");
    ST_SCHEDULING_PAGE& s = r.schedulingPage;
    s.isScheduled = 1;
    s.weekDays = 0x15;  // Monday, Wednesday, Friday
    s.messageSelection = QStringLiteral("Read Messages");
    s.ignoreProcessed = 0;
    s.skipRollback = 1;
    // 1899-12-30 is day zero of an OLE date, so this value is a time of day and nothing else.
    s.startTime = OleDateTime(1899, 12, 30, 14, 45, 10);
    s.startDate = OleDateTime(2024, 5, 6, 9, 0, 0);
    s.noEndDate = 0;
    s.endDate = OleDateTime(2024, 6, 1, 9, 0, 0);
    return r;
}

}  // namespace

TEST_F(WizardPageTest, SchedulingPageShowsItsOwnValuesForAnUnscheduledRule) {
    // The stored schedule of an unscheduled rule is kept in it but not shown.
    ST_RULE_INFO unscheduled = scheduledRule();
    // Just the flag changes; the days, texts and dates stay in the rule, so a page that showed
    // them would fail the checks below.
    unscheduled.schedulingPage.isScheduled = 0;
    const struct {
        const char* name;
        ST_RULE_INFO rule;
    } cases[] = {{"a new rule", ST_RULE_INFO()}, {"an unscheduled rule with a schedule", unscheduled}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runOnPage(kSchedulingPage, c.rule, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
            EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);
            // 0 means that no further fill of the page is due.
            EXPECT_EQ(wizard.GetPageReload(&page), 0);
            EXPECT_EQ(page.m_nCurrentStep, 8);
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_ON));
            // Seven bits set: each day from Monday to Sunday is checked.
            EXPECT_EQ(shownDays(page), 0x7F);
            EXPECT_EQ(page.GetDlgItemText(IDC_SCHEDULE_SELECTION), "All Messages");
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_NO_END_DATE));
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_HAS_END_DATE));
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_IGNORE_PROCESSED));
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_SKIP_ROLLBACK));
            // Only the date is compared, since the time of day depends on when the test runs.
            EXPECT_EQ(shown(page, IDC_SCHEDULE_START_DATE).date(), QDate::currentDate());
            expectEnabled(page, false, false);
            auto* list = page.item<ComboBox>(IDC_SCHEDULE_SELECTION);
            // The count is asserted first because the next two lines index the list. Entry 0 is
            // "All Messages", already seen above as the chosen text.
            ASSERT_EQ(list->GetCount(), 3);
            EXPECT_EQ(list->GetLBText(1), "Read Messages");
            EXPECT_EQ(list->GetLBText(2), "Unread Messages");
        });
    }
}

TEST_F(WizardPageTest, SchedulingPageLoadsAScheduledRule) {
    ST_RULE_INFO withoutEnd = scheduledRule();
    // The end date is far from today, so if the page took it in spite of noEndDate the check on
    // today's date would notice.
    withoutEnd.schedulingPage.noEndDate = 1;
    withoutEnd.schedulingPage.endDate = OleDateTime(2030, 1, 1, 0, 0, 0);
    const struct {
        const char* name;
        ST_RULE_INFO rule;
    } cases[] = {{"with an end date", scheduledRule()}, {"without an end date", withoutEnd}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ST_SCHEDULING_PAGE& s = c.rule.schedulingPage;
        runOnPage(kSchedulingPage, c.rule, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_ON));
            EXPECT_EQ(shownDays(page), 0x15);
            EXPECT_EQ(page.GetDlgItemText(IDC_SCHEDULE_SELECTION), "Read Messages");
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_IGNORE_PROCESSED));
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_SKIP_ROLLBACK));
            // The stored start time has no real date, so the date part of the control is not
            // compared.
            EXPECT_EQ(shown(page, IDC_SCHEDULE_START_TIME).time(), QTime(14, 45, 10));
            // Compared with its hour: the control has to carry the stored 09:00 along with the
            // date, or a load and save would change the rule.
            EXPECT_EQ(shown(page, IDC_SCHEDULE_START_DATE), s.startDate.toDateTime());
            EXPECT_EQ(page.IsDlgButtonChecked(IDC_SCHEDULE_NO_END_DATE), s.noEndDate);
            const QDateTime end = shown(page, IDC_SCHEDULE_END_DATE);
            if (s.noEndDate == 0) {
                EXPECT_EQ(end, s.endDate.toDateTime());
            } else {
                EXPECT_EQ(end.date(), QDate::currentDate()) << "not taken";
            }
            // With the schedule on, the end date control is enabled exactly when noEndDate is 0.
            expectEnabled(page, true, s.noEndDate == 0);
        });
    }
}

TEST_F(WizardPageTest, SchedulingBoxAndEndChoiceEnableTheirControls) {
    runOnPage(kSchedulingPage, ST_RULE_INFO(), [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
        // A new rule starts with "No End Date" chosen, so switching the schedule on leaves the end
        // date disabled.
        click(page, IDC_SCHEDULE_ON);
        expectEnabled(page, true, false);
        click(page, IDC_SCHEDULE_HAS_END_DATE);
        expectEnabled(page, true, true);
        click(page, IDC_SCHEDULE_NO_END_DATE);
        expectEnabled(page, true, false);
        // Choosing an end date and then switching the schedule off disables the end date too, but
        // the choice itself stays. Switching the schedule on again must bring the end date back
        // enabled without another click on the choice.
        click(page, IDC_SCHEDULE_HAS_END_DATE);
        click(page, IDC_SCHEDULE_ON);
        expectEnabled(page, false, false);
        click(page, IDC_SCHEDULE_ON);
        SCOPED_TRACE("the end choice as read when the box was last clicked");
        expectEnabled(page, true, true);
    });
}

TEST_F(WizardPageTest, SchedulingNextChecksTheDaysAndTheEndDate) {
    struct Case {
        const char* name;
        int weekDays;
        int noEndDate;
        OleDateTime endDate;                                 // the stored end; the start is 2024-05-06 09:00
        std::function<void(CVelkoRuleSchedulingPage&)> act;  // what the user does first
        const char* message;                                 // empty: the page goes on
        unsigned icon;
    };
    const OleDateTime dayBefore(2024, 5, 5, 12, 0, 0);
    // The start is 2024-05-06 09:00 throughout. The cases without a day have no end date, so only
    // the day check can refuse them. An end at 08:00 on the start's day passes, because the hour
    // plays no part in the comparison, while 2024-05-05 is refused even at 12:00.
    const Case cases[] = {
        {"scheduled without a day", 0, 1, dayBefore, {}, "Please select at least one day.", 0},
        {"unscheduled without a day", 0, 1, dayBefore,
         [](CVelkoRuleSchedulingPage& page) { click(page, IDC_SCHEDULE_ON); }, "", 0},
        {"an end date a day early",
         0x7F,
         0,
         dayBefore,
         {},
         "The End Date should not be less than Start Date.",
         MB_ICONINFORMATION},
        {"an end date picked a day early", 0x7F, 0, OleDateTime(2024, 7, 1, 9, 0, 0),
         [](CVelkoRuleSchedulingPage& page) {
             // The stored end of 2024-07-01 is valid, so a refusal here proves that Next looks at
             // the control and not at the value loaded from the rule.
             pickDate(page.GetDlgItem(IDC_SCHEDULE_END_DATE), QDate(2024, 5, 5));
         },
         "The End Date should not be less than Start Date.", MB_ICONINFORMATION},
        {"an end date on the start's day at an earlier hour",
         0x7F,
         0,
         OleDateTime(2024, 5, 6, 8, 0, 0),
         {},
         "",
         0},
        {"no end date and an earlier end date", 0x7F, 1, dayBefore, {}, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ST_RULE_INFO rule = scheduledRule();
        rule.schedulingPage.weekDays = c.weekDays;
        rule.schedulingPage.noEndDate = c.noEndDate;
        rule.schedulingPage.endDate = c.endDate;
        // Made anew for each case, so that the number of calls counts from zero.
        ScriptedMessageBoxes boxes;
        runOnPage(kSchedulingPage, rule, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
            if (c.act) c.act(page);
            // Bit 8 lies outside the seven day bits, so the page can't produce this value itself.
            // If it is still there after Next, the page wrote no days.
            wizard.m_ruleInfo.schedulingPage.weekDays = 0x100;  // shows whether the page saved
            press(wizard, ID_WIZNEXT);
            // Leaves the lambda only; the loop goes on with the next case.
            if (*c.message == 0) {
                EXPECT_TRUE(boxes.calls().empty());
                EXPECT_EQ(wizard.GetActiveIndex(), kSchedulingPage + 1);
                return;
            }
            // Guards the two reads of calls()[0] below; a failed assertion ends the lambda, not
            // the whole test.
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].text, c.message);
            EXPECT_EQ(boxes.calls()[0].style, MB_OK | c.icon);
            EXPECT_EQ(wizard.GetActiveIndex(), kSchedulingPage) << "the page stays";
            EXPECT_EQ(wizard.m_ruleInfo.schedulingPage.weekDays, 0x100) << "nothing saved";
            // The icon tells the two refusals apart: only the end date message has one, and only
            // that refusal changes a control.
            if (c.icon == MB_ICONINFORMATION) {
                EXPECT_EQ(shown(page, IDC_SCHEDULE_END_DATE), QDateTime(QDate(2024, 5, 6), QTime(9, 0)))
                    << "the end date becomes the start date";
                // The corrected end equals the start, which is allowed, so a second Next with no
                // further input goes on and saves it.
                press(wizard, ID_WIZNEXT);
                EXPECT_EQ(wizard.GetActiveIndex(), kSchedulingPage + 1);
                EXPECT_EQ(wizard.m_ruleInfo.schedulingPage.endDate.toDateTime(),
                          QDateTime(QDate(2024, 5, 6), QTime(9, 0)));
            }
        });
    }
}

TEST_F(WizardPageTest, SchedulingNextSavesTheScheduleAndItReadsBackTheSame) {
    runOnPage(kSchedulingPage, ST_RULE_INFO(), [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
        click(page, IDC_SCHEDULE_ON);
        // The days start as 0x7F. These clicks take off bits 0, 2, 3, 4 and 5, which leaves 0x02 +
        // 0x40 = 0x42.
        for (int day : {0, 2, 3, 4, 5}) click(page, IDC_SCHEDULE_MONDAY + day);  // Tuesday and Sunday stay
        chooseEntry(*page.item<ComboBox>(IDC_SCHEDULE_SELECTION), 2);
        pickTime(page.GetDlgItem(IDC_SCHEDULE_START_TIME), QTime(6, 30, 15));
        pickDate(page.GetDlgItem(IDC_SCHEDULE_START_DATE), QDate(2025, 1, 10));
        // Comes before the pick because the end date control stays disabled until this choice is
        // made.
        click(page, IDC_SCHEDULE_HAS_END_DATE);
        pickDate(page.GetDlgItem(IDC_SCHEDULE_END_DATE), QDate(2025, 2, 1));
        click(page, IDC_SCHEDULE_IGNORE_PROCESSED);
        click(page, IDC_SCHEDULE_SKIP_ROLLBACK);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), kSchedulingPage + 1);
    });
    // The rule as the wizard left it, before any database has touched it.
    const ST_SCHEDULING_PAGE& s = m_rule.schedulingPage;
    EXPECT_EQ(s.isScheduled, 1);
    EXPECT_EQ(s.weekDays, 0x42) << "bit 0 Monday";
    EXPECT_EQ(s.messageSelection, "Unread Messages");
    EXPECT_EQ(s.startTime.toDateTime().time(), QTime(6, 30, 15));
    EXPECT_EQ(s.startDate.toDateTime().date(), QDate(2025, 1, 10));
    EXPECT_EQ(s.noEndDate, 0);
    EXPECT_EQ(s.endDate.toDateTime().date(), QDate(2025, 2, 1));
    EXPECT_EQ(s.ignoreProcessed, 0);
    EXPECT_EQ(s.skipRollback, 1);

    ST_RULE_INFO made = m_rule;
    const ST_RULE_INFO back = storeAndReadBack(made);
    // The id and the priority are given when the rule is stored, so they are taken over before the
    // comparison; any other difference is a loss on the way to the database or back.
    made.generalPage.ruleId = back.generalPage.ruleId;
    made.generalPage.priority = back.generalPage.priority;
    expectSameRule(made, back);
    runOnStoredPage(kSchedulingPage, back.generalPage.ruleId, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_ON));
        EXPECT_EQ(shownDays(page), 0x42);
        EXPECT_EQ(page.GetDlgItemText(IDC_SCHEDULE_SELECTION), "Unread Messages");
        EXPECT_EQ(shown(page, IDC_SCHEDULE_START_TIME).time(), QTime(6, 30, 15));
        EXPECT_EQ(shown(page, IDC_SCHEDULE_START_DATE).date(), QDate(2025, 1, 10));
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_HAS_END_DATE));
        EXPECT_EQ(shown(page, IDC_SCHEDULE_END_DATE).date(), QDate(2025, 2, 1));
        EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_IGNORE_PROCESSED));
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_SCHEDULE_SKIP_ROLLBACK));
        expectEnabled(page, true, true);
    });
}

TEST_F(WizardPageTest, UnschedulingARuleStoresOnlyTheFlag) {
    const int id = addRule(scheduledRule());
    // The expectation is built from the rule as read back, not from scheduledRule(), so it has the
    // id and priority that the wizard will load.
    const ST_RULE_INFO stored = readRule(id);
    runOnStoredPage(kSchedulingPage, id, [&](CVelkoRuleSheet& wizard) {
        // The stored rule is scheduled, so one click switches it off.
        click(schedulingPage(wizard), IDC_SCHEDULE_ON);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), kSchedulingPage + 1);
    });
    // Days, dates and texts must survive although the page no longer uses them; saving the
    // disabled controls must not overwrite them.
    ST_RULE_INFO expected = stored;
    expected.schedulingPage.isScheduled = 0;
    expectSameRule(expected, m_rule);
    {
        // The inner block ends this database object before readRule() reads the rule again.
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.UpdateRule(QString::number(id), m_rule), 1);
    }
    expectSameRule(expected, readRule(id));
    runOnStoredPage(kSchedulingPage, id, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleSchedulingPage& page = schedulingPage(wizard);
        EXPECT_FALSE(page.IsDlgButtonChecked(IDC_SCHEDULE_ON));
        EXPECT_EQ(shownDays(page), 0x7F) << "the page's own days, not the stored ones";
        EXPECT_EQ(page.GetDlgItemText(IDC_SCHEDULE_SELECTION), "All Messages");
        expectEnabled(page, false, false);
    });
}
