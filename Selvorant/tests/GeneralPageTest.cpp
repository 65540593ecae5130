/*
 * Checks the wizard's first page: the name rules behind Next, the length limit, the saved type and
 * flags, and copying another rule's settings with Inherit and taking them back with Undo. A test
 * loads a stored rule by its id, or a new one with id 0, into a sheet and works the page inside
 * runWizard. No session is opened, so moving on to the Source page can raise a message box, and
 * the tests that press Next hold a ScriptedMessageBoxes to receive it. Inherit opens the picker,
 * played by the pickRule script handed to runWizard.
 */
#include <QFile>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

using GeneralPage = RuleWindowsTest;

// Undo is off when the page opens, on after a copy was taken and off again once used.
bool undoEnabled(CVelkoRuleSheet& wizard) {
    return ownEnabled(wizard.GetGeneralPage()->GetDlgItem(IDC_UNDO));
}

// The picker's user: clicks the row of that name and presses OK; `before` runs just before OK.
Dialog::ModalScript pickRule(const QString& name, std::function<void()> before = {}) {
    // The script keeps its own copies of the name and of `before`, since it runs only when Inherit
    // opens the picker. The name is looked for in column 1. `before` runs after the row is
    // clicked, so the picker has already listed a rule that a test then takes away.
    return [name, before](Dialog& dialog) {
        auto& picker = static_cast<CDlgPickRule&>(dialog);
        picker.show();
        for (int row = 0; row < picker.m_listCtrl.GetItemCount(); ++row)
            if (picker.m_listCtrl.GetItemText(row, 1) == name) clickListRow(picker.m_listCtrl, row);
        if (before) before();
        press(picker, IDOK);
    };
}

}  // namespace

TEST_F(GeneralPage, NextChecksTheName) {
    struct Case {
        const char* name;
        const char* typed;
        bool editStored;  // edit the stored rule "Invoices" instead of making a new one
        // Null when Next is accepted; otherwise the text of the box that keeps the wizard on page
        // 0.
        const char* message;
        const char* editAfter;
        // Null when Next is refused, as the saved name is then not compared.
        const char* saved;
    };
    const char* const kDuplicate = "A rule with this name already exist. Please use another name.";
    // Blanks at the end are cut before the checks and blanks in front stay, so Mail keeps its two
    // leading ones, and Invoices with two blanks after it counts as a duplicate. Letter case
    // matters, so invoices is free beside Invoices. A rule does not clash with its own stored
    // name.
    const Case cases[] = {
        {"blanks only", "   ", false, "Please enter rule name.", "", nullptr},
        {"blanks around", "  Mail  ", false, nullptr, "  Mail", "  Mail"},
        {"a stored name in other letter case", "invoices", false, nullptr, "invoices", "invoices"},
        {"a stored name", "Invoices", false, kDuplicate, "Invoices", nullptr},
        {"a stored name with blanks after", "Invoices  ", false, kDuplicate, "Invoices", nullptr},
        {"the edited rule's own name", "Invoices", true, nullptr, "Invoices", "Invoices"},
        {"the edited rule renamed to another stored name", "Reports", true, kDuplicate, "Reports", nullptr},
    };
    for (const Case& c : cases) {
        // SetUp is run again because each case adds Invoices and Reports anew.
        SetUp();
        const int invoices = addRule(QStringLiteral("Invoices"));
        addRule(QStringLiteral("Reports"));
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        // Id 0 starts a new rule; a stored id edits that rule.
        ASSERT_EQ(sheet.LoadRule(c.editStored ? invoices : 0), 1);
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleGeneralPage& page = *wizard.GetGeneralPage();
            typeInto(page.GetDlgItem(IDC_RULE_NAME), QString::fromLatin1(c.typed));
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), QString::fromLatin1(c.editAfter)) << c.name;
            if (c.message) {
                ASSERT_EQ(boxes.calls().size(), 1u) << c.name;
                EXPECT_EQ(boxes.calls()[0].text, QString::fromLatin1(c.message)) << c.name;
                EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION) << c.name;
                EXPECT_EQ(wizard.GetActiveIndex(), 0) << c.name;
            } else {
                // Only the Source page's box about the missing session, which has no icon.
                for (const MessageBoxCall& call : boxes.calls())
                    EXPECT_EQ(call.style & MB_ICONMASK, 0u) << c.name << ": " << call.text.toStdString();
                EXPECT_EQ(wizard.GetActiveIndex(), 1) << c.name;
                EXPECT_EQ(wizard.m_ruleInfo.generalPage.ruleName, QString::fromLatin1(c.saved)) << c.name;
            }
        });
    }
}

TEST_F(GeneralPage, SavesTheFlagsAndTheTypeAsTheHiddenBoxesLeaveIt) {
    struct Case {
        std::int32_t storedType;
        std::int32_t savedType;
    };
    // The lowest bit of the stored type decides alone: 1 and 3 are saved as 3, 0 and 2 as 0. The
    // incoming box is checked in all four cases, so it does not tell them apart.
    const Case cases[] = {{0, 0}, {1, 3}, {2, 0}, {3, 3}};
    for (const Case& c : cases) {
        SetUp();
        ST_RULE_INFO rule;
        rule.generalPage.ruleName = QStringLiteral("Typed");
        rule.generalPage.ruleType = c.storedType;
        const int id = addRule(rule);
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(id), 1);
        ScriptedMessageBoxes boxes;  // the Source page finds no session
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleGeneralPage& page = *wizard.GetGeneralPage();
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_INCOMING));
            // The rule was stored without automatic processing, so one click turns it on and 1
            // must be saved.
            QTest::mouseClick(page.GetDlgItem(IDC_AUTOMATIC_PROCESSING), Qt::LeftButton);
            press(wizard, ID_WIZNEXT);
        });
        EXPECT_EQ(sheet.m_ruleInfo.generalPage.ruleType, c.savedType) << c.storedType;
        EXPECT_EQ(sheet.m_ruleInfo.generalPage.automaticProcessing, 1) << c.storedType;
    }
}

TEST_F(GeneralPage, TypingPastTheLimitShowsTheLengthMessage) {
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    ScriptedMessageBoxes boxes;
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        QWidget* edit = wizard.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME);
        // 128 characters go in without a box; the 129th brings the message and is not added. The
        // queue is drained before each look at the boxes, so that a message posted by the edit has
        // been handled.
        typeInto(edit, QString(128, QLatin1Char('n')));
        drainPosted();
        EXPECT_TRUE(boxes.calls().empty());
        QTest::keyClick(edit, Qt::Key_X);
        drainPosted();
        ASSERT_EQ(boxes.calls().size(), 1u);
        EXPECT_EQ(boxes.calls()[0].text, "Length of rule name should be less than 128 characters.");
        EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, MB_ICONINFORMATION);
        EXPECT_EQ(wizard.GetGeneralPage()->GetDlgItemText(IDC_RULE_NAME), QString(128, QLatin1Char('n')));
    });
}

TEST_F(GeneralPage, InheritTakesAnotherRulesSettingsAndUndoGoesBack) {
    ST_RULE_INFO mine;
    mine.generalPage.ruleName = QStringLiteral("Mine");
    mine.targetPage.targetFolder = QStringLiteral("/srv/mine");
    const int mineId = addRule(mine);
    ST_RULE_INFO other;
    other.generalPage.ruleName = QStringLiteral("Other");
    other.generalPage.automaticProcessing = 1;
    other.targetPage.targetFolder = QStringLiteral("/srv/other");
    other.archivePage.compress = 1;
    addRule(other);

    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(mineId), 1);
    // Read before the copy, since Inherit takes over the other rule's settings but must leave this
    // rule's place alone.
    const std::int32_t priority = sheet.m_nPriority;
    runWizard(sheet,
              [&](CVelkoRuleSheet& wizard) {
                  CVelkoRuleGeneralPage& page = *wizard.GetGeneralPage();
                  EXPECT_FALSE(undoEnabled(wizard));
                  // Opens the picker, which the script at the end of this test answers; the checks
                  // below see the state after the picker has closed.
                  press(page, IDC_INHERIT);
                  EXPECT_EQ(wizard.m_ruleInfo.generalPage.ruleId, mineId) << "the rule keeps its own id";
                  EXPECT_EQ(wizard.m_ruleInfo.generalPage.priority, priority) << "and its place";
                  EXPECT_EQ(wizard.m_ruleInfo.targetPage.targetFolder, "/srv/other");
                  EXPECT_EQ(wizard.m_ruleInfo.archivePage.compress, 1);
                  EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), "Other");
                  EXPECT_TRUE(page.IsDlgButtonChecked(IDC_AUTOMATIC_PROCESSING));
                  EXPECT_TRUE(undoEnabled(wizard));
                  for (std::uint8_t flag : wizard.m_bReload) EXPECT_EQ(flag, 1);

                  // Inherit left every flag at 1; clearing them proves that the ones seen next
                  // were set by Undo.
                  wizard.m_bReload.fill(0);
                  press(page, IDC_UNDO);
                  EXPECT_FALSE(undoEnabled(wizard));
                  for (std::uint8_t flag : wizard.m_bReload) EXPECT_EQ(flag, 1);
                  EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), "Mine");
                  EXPECT_EQ(wizard.m_ruleInfo.targetPage.targetFolder, "/srv/mine");
                  EXPECT_EQ(wizard.m_ruleInfo.archivePage.compress, 0);
                  EXPECT_EQ(wizard.m_ruleInfo.generalPage.ruleId, mineId);
              },
              {pickRule(QStringLiteral("Other"))});
}

TEST_F(GeneralPage, UndoOfANewRuleGivesTheDefaultsWithAFreeName) {
    addRule(QStringLiteral("New Rule"));
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    runWizard(sheet,
              [&](CVelkoRuleSheet& wizard) {
                  CVelkoRuleGeneralPage& page = *wizard.GetGeneralPage();
                  // Copies the stored New Rule, name included, into a sheet that has no stored
                  // rule of its own to go back to.
                  press(page, IDC_INHERIT);
                  EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), "New Rule");
                  press(page, IDC_UNDO);
                  // The name New Rule is taken in the database, so the default name comes with a 1
                  // added.
                  EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), "New Rule 1");
                  EXPECT_EQ(wizard.m_ruleInfo.generalPage.ruleId, 0);
                  EXPECT_EQ(wizard.m_ruleInfo.generalPage.ruleType, RULE_TYPE_NOT_ACTIVATE);
              },
              {pickRule(QStringLiteral("New Rule"))});
}

TEST_F(GeneralPage, AFailedCopyChangesNothing) {
    struct Case {
        const char* name;
        // Gets the fixture as an argument, as the lambdas in the table capture nothing, and runs
        // inside the picker between the click on Other and OK.
        std::function<void(GeneralPage&, int otherId)> breakIt;
        bool storeMessage;
    };
    // A picked rule that is gone makes the copy fail without a box; a missing database brings one.
    const std::vector<Case> cases = {
        {"the picked rule is gone",
         [](GeneralPage& t, int otherId) {
             ASSERT_TRUE(ExecuteOnTestDatabase(
                 t.m_database,
                 QStringLiteral("DELETE FROM Tavrin_Rule_Info WHERE Rule_ID = %1").arg(otherId)));
         },
         false},
        {"the database is gone", [](GeneralPage& t, int) { t.removeDatabase(); }, true},
    };
    for (const Case& c : cases) {
        SetUp();
        ST_RULE_INFO mine;
        mine.generalPage.ruleName = QStringLiteral("Mine");
        mine.targetPage.targetFolder = QStringLiteral("/srv/mine");
        const int mineId = addRule(mine);
        const int otherId = addRule(QStringLiteral("Other"), QStringLiteral("/srv/other"));
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(mineId), 1);
        // A full copy, since the sheet's own rule is the one that a failed Inherit must leave as
        // it was.
        const ST_RULE_INFO before = sheet.m_ruleInfo;
        ScriptedMessageBoxes boxes;
        runWizard(sheet,
                  [&](CVelkoRuleSheet& wizard) {
                      CVelkoRuleGeneralPage& page = *wizard.GetGeneralPage();
                      const auto flags = wizard.m_bReload;
                      press(page, IDC_INHERIT);
                      // Adds the case name to failures reported from within expectSameRule.
                      SCOPED_TRACE(c.name);
                      expectSameRule(before, wizard.m_ruleInfo);
                      EXPECT_EQ(wizard.m_bReload, flags);
                      EXPECT_FALSE(undoEnabled(wizard));
                      EXPECT_EQ(page.GetDlgItemText(IDC_RULE_NAME), "Mine");
                      EXPECT_EQ(boxes.calls().size(), c.storeMessage ? 1u : 0u);
                  },
                  {pickRule(QStringLiteral("Other"), [&] { c.breakIt(*this, otherId); })});
    }
}
