/*
 * Checks the wizard's last page, which holds the three name tokens and the logging options. The
 * tests open the wizard on this page with a given or a stored rule, act on its controls, and
 * compare m_rule after the wizard has ended. Two copies of the rule matter: the wizard's own
 * m_ruleInfo while the script runs, and m_rule afterwards. Finish moves the controls' values into
 * the rule, while Back leaves the rule as it is and the choices in the controls.
 */
#include <QTest>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/VelkoRuleOtherPage.h"
#include "WizardPageFixture.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

// The index counts from 0, whereas the step shown on the page counts from 1: page 8 is step 9.
constexpr int kOtherPage = 8;
// The order folder, file, zip has to match the shown and saved arrays of the cases, which are read
// with the same index.
const int kTokenLists[] = {IDC_OTHER_FOLDER_TOKEN, IDC_OTHER_FILE_TOKEN, IDC_OTHER_ZIP_TOKEN};
// These boxes are enabled only while logging is on.
const int kLogOptions[] = {IDC_OTHER_EVENT_LOG, IDC_OTHER_SOFTWARE_LOG, IDC_OTHER_FAILURE_ONLY_LOG};

CVelkoRuleOtherPage& otherPage(CVelkoRuleSheet& wizard) {
    return pageAt<CVelkoRuleOtherPage>(wizard, kOtherPage);
}

// The pointer is dereferenced unchecked, so the ID must be that of a combo box on the page.
ComboBox& list(CVelkoRuleOtherPage& page, int id) { return *page.item<ComboBox>(id); }

// Everything but the name and this page keeps the defaults of ST_RULE_INFO, so a case differs from
// the others only in the page under test.
ST_RULE_INFO withOther(const ST_OTHER_PAGE& other) {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Tokens");
    rule.otherPage = other;
    return rule;
}

}  // namespace

// Loading selects the entry that begins with the stored token. Trailing dots of a folder token are
// dropped first, so "###.." becomes "###", in the wizard's rule as well. "#" selects "###" but
// stays "#" in the rule until Finish saves the selected entry. "x" and "@@@" match no entry, so
// nothing is selected and Finish leaves them as they were.
TEST_F(WizardPageTest, OtherPageListsTheTokensAndLoadsTheRules) {
    struct Case {
        const char* name;
        ST_OTHER_PAGE stored;
        const char* shown[3];    // the selected entries, empty: none
        const char* ruleFolder;  // the rule's folder token once the page loaded
        const char* saved[3];    // the tokens after Finish
    };
    const Case cases[] = {
        {"the defaults", {}, {"###", "###", "###"}, "###", {"###", "###", "###"}},
        {"stored entries",
         {QStringLiteral("$$$"), QStringLiteral(";;;"), QStringLiteral("'''"), 1, 1, 1, 1},
         {"$$$", ";;;", "'''"},
         "$$$",
         {"$$$", ";;;", "'''"}},
        {"a folder token with trailing dots",
         {QStringLiteral("###.."), QStringLiteral("~~~"), QStringLiteral("^^^"), 1, 1, 1, 1},
         {"###", "~~~", "^^^"},
         "###",
         {"###", "~~~", "^^^"}},
        // A token none of the entries begins with is the user's own: it stays.
        {"unknown tokens",
         {QStringLiteral("#"), QStringLiteral("x"), QStringLiteral("@@@"), 1, 1, 1, 1},
         {"###", "", ""},
         "#",
         {"###", "x", "@@@"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = runOnPage(kOtherPage, withOther(c.stored), [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleOtherPage& page = otherPage(wizard);
            // The last page offers Finish where the others would need Next.
            EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
            EXPECT_EQ(page.m_nCurrentStep, 9);
            for (int i = 0; i < 3; ++i) {
                ComboBox& tokens = list(page, kTokenLists[i]);
                ASSERT_EQ(tokens.GetCount(), 8);
                QStringList entries;
                for (int n = 0; n < 8; ++n) entries << tokens.GetLBText(n);
                EXPECT_EQ(entries.join(QLatin1Char(' ')), "### $$$ !!! ~~~ ^^^ &&& ;;; '''");
                // A negative index means that nothing is selected; it is turned into an empty text
                // instead of being passed to GetLBText.
                EXPECT_EQ(tokens.GetCurSel() < 0 ? QString() : tokens.GetLBText(tokens.GetCurSel()),
                          c.shown[i]);
            }
            // Checked before Finish, so this shows what loading alone did to the rule.
            EXPECT_EQ(wizard.m_ruleInfo.otherPage.folderNameToken, c.ruleFolder) << "in the rule itself";
            press(wizard, ID_WIZFINISH);
        });
        EXPECT_EQ(result, ID_WIZFINISH);
        EXPECT_EQ(m_rule.otherPage.folderNameToken, c.saved[0]);
        EXPECT_EQ(m_rule.otherPage.fileNameToken, c.saved[1]);
        EXPECT_EQ(m_rule.otherPage.zipNameToken, c.saved[2]);
    }
}

// With logging off, Finish saves event 0, software 0 and failure only 1, whatever the boxes hold.
// With logging on it saves the boxes themselves. In the last case they still hold the stored 1, 1,
// 0 while disabled, so turning logging on saves 1, 1, 1, 0.
TEST_F(WizardPageTest, OtherPageSavesTheLoggingOptions) {
    struct Case {
        const char* name;
        ST_OTHER_PAGE stored;
        bool clickEnableLog;
        int saved[4];  // enable, event, software, failure only
    };
    // The last four numbers are enable, event, software and failure only.
    const ST_OTHER_PAGE eventOnly{
        QStringLiteral("###"), QStringLiteral("###"), QStringLiteral("###"), 1, 1, 0, 0};
    const ST_OTHER_PAGE off{QStringLiteral("###"), QStringLiteral("###"), QStringLiteral("###"), 0, 1, 1, 0};
    const Case cases[] = {
        {"logging kept on", eventOnly, false, {1, 1, 0, 0}},
        {"logging turned off", eventOnly, true, {0, 0, 0, 1}},
        {"logging off whatever the hidden boxes hold", off, false, {0, 0, 0, 1}},
        {"logging turned on", off, true, {1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runOnPage(kOtherPage, withOther(c.stored), [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleOtherPage& page = otherPage(wizard);
            for (int id : kLogOptions) {
                // The option boxes are hidden in either state; only whether they are enabled
                // follows the logging box.
                EXPECT_FALSE(ownVisible(page.GetDlgItem(id)));
                EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), c.stored.enableLog == 1);
            }
            if (c.clickEnableLog) {
                // One click reverses the stored state, so the options must now be enabled exactly
                // where they were not before.
                clickButton(page.GetDlgItem(IDC_OTHER_ENABLE_LOG));
                for (int id : kLogOptions)
                    EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), c.stored.enableLog != 1);
            }
            press(wizard, ID_WIZFINISH);
        });
        const ST_OTHER_PAGE& o = m_rule.otherPage;
        EXPECT_EQ(o.enableLog, c.saved[0]);
        EXPECT_EQ(o.eventLog, c.saved[1]);
        EXPECT_EQ(o.softwareLog, c.saved[2]);
        EXPECT_EQ(o.failureOnlyLog, c.saved[3]);
    }
}

// The chosen "$$$" and "'''" live only in the lists when the user goes back. They survive the
// return because the page is not loaded again; a reload would bring back the rule's "###".
TEST_F(WizardPageTest, OtherPageKeepsTheChosenTokensWhenTheUserGoesBackAndReturns) {
    runOnPage(kOtherPage, ST_RULE_INFO(), [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleOtherPage& page = otherPage(wizard);
        chooseEntry(list(page, IDC_OTHER_FOLDER_TOKEN), 1);
        chooseEntry(list(page, IDC_OTHER_ZIP_TOKEN), 7);
        wizard.SetAllPagesReload(1);  // as after Inherit: Back alone clears this page's flag
        press(wizard, ID_WIZBACK);
        ASSERT_EQ(wizard.GetActiveIndex(), kOtherPage - 1);
        EXPECT_EQ(wizard.m_ruleInfo.otherPage.folderNameToken, "###") << "Back saves nothing";
        // Leaving by Back lowered this page's flag, so coming back does not load it from the rule.
        EXPECT_EQ(wizard.m_bReload[kOtherPage], 0);
        // The flag of the page gone back to is lowered by hand, so that no reload is pending there
        // when Next is pressed.
        wizard.m_bReload[kOtherPage - 1] = 0;
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), kOtherPage);
        EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_FOLDER_TOKEN), "$$$");
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_ZIP_TOKEN), "'''");
        press(wizard, ID_WIZFINISH);
    });
    EXPECT_EQ(m_rule.otherPage.folderNameToken, "$$$");
    // The file token was never touched and keeps its default.
    EXPECT_EQ(m_rule.otherPage.fileNameToken, "###");
    EXPECT_EQ(m_rule.otherPage.zipNameToken, "'''");
}

TEST_F(WizardPageTest, OtherPageRuleReadsBackAsEdited) {
    // Stored with logging off, then turned on: the hidden boxes still hold event 0 and software
    // 0, and the store reads an enabled log without a kind as the software log.
    const int id = addRule(
        withOther({QStringLiteral("!!!."), QStringLiteral("###"), QStringLiteral("###"), 0, 0, 0, 1}));
    // The stored "!!!." is shown as "!!!", its trailing dot dropped. Entry 5 of the file list is
    // "&&&".
    const int result = runOnStoredPage(kOtherPage, id, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleOtherPage& page = otherPage(wizard);
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_FOLDER_TOKEN), "!!!");
        chooseEntry(list(page, IDC_OTHER_FILE_TOKEN), 5);
        clickButton(page.GetDlgItem(IDC_OTHER_ENABLE_LOG));
        press(wizard, ID_WIZFINISH);
    });
    ASSERT_EQ(result, ID_WIZFINISH);
    EXPECT_EQ(m_rule.otherPage.fileNameToken, "&&&");
    EXPECT_EQ(m_rule.otherPage.enableLog, 1);
    EXPECT_EQ(m_rule.otherPage.softwareLog, 0);
    ST_RULE_INFO back = storeAndReadBack(m_rule);
    ST_RULE_INFO expected = m_rule;
    // The store assigns the ID and the priority, so both are taken from the copy read back.
    expected.generalPage.ruleId = back.generalPage.ruleId;
    expected.generalPage.priority = back.generalPage.priority;
    // Apart from the ID and the priority, this is the one value expected to change on the way
    // through the database.
    expected.otherPage.softwareLog = 1;
    expectSameRule(expected, back);
    // The wizard is opened once more from the database, so this checks what a user would see of
    // the stored rule, including the software box that the store's reading has ticked.
    runOnStoredPage(kOtherPage, back.generalPage.ruleId, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleOtherPage& page = otherPage(wizard);
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_FOLDER_TOKEN), "!!!");
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_FILE_TOKEN), "&&&");
        EXPECT_EQ(page.GetDlgItemText(IDC_OTHER_ZIP_TOKEN), "###");
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_OTHER_ENABLE_LOG));
        EXPECT_TRUE(page.IsDlgButtonChecked(IDC_OTHER_SOFTWARE_LOG));
        EXPECT_FALSE(page.IsDlgButtonChecked(IDC_OTHER_EVENT_LOG));
    });
}
