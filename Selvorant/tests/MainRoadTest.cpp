// The main road as the Rules page runs it: a new rule made in the wizard and stored, read back
// equal by another rule store, then edited and stored again.
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "common/rules/RuleDatabase.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

// Goes through the wizard twice, first for a new rule and then for the stored one, and after each
// run compares the wizard's rule with what a fresh read of the store returns. The older rule is
// there so that the new one is not alone in the store.
TEST_F(RuleWindowsTest, NewRuleIsStoredAndEditedThroughTheWizard) {
    SessionFixture session;
    addRule(QStringLiteral("Older rule"));
    const QString inbox = QStringLiteral("Personal Folders\\Inbox");
    const QString old = QStringLiteral("Archive\\Old Mail");

    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    // Id 0 starts a new rule, while a stored rule's id, as used further down, loads that rule for
    // editing. A result of 0 means failure.
    ASSERT_NE(sheet.LoadRule(0), 0);
    const int finished = runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleGeneralPage& general = *wizard.GetGeneralPage();
        typeInto(general.GetDlgItem(IDC_RULE_NAME), QStringLiteral("Project mail"));
        QTest::mouseClick(general.GetDlgItem(IDC_AUTOMATIC_PROCESSING), Qt::LeftButton);
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
        for (const QString& path : {inbox, old})
            clickStateIcon(source.m_treeCtrl, findItem(source.m_treeCtrl, path));
        press(wizard, ID_WIZNEXT);
        // The steps after this one keep their defaults. Next is pressed until index 8, the last
        // step, where Finish is used.
        typeInto(wizard.GetActivePage()->GetDlgItem(IDC_TARGET_FOLDER), m_folder.path());
        while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
        press(wizard, ID_WIZFINISH);
    });
    ASSERT_EQ(finished, ID_WIZFINISH);
    ST_RULE_INFO made = sheet.m_ruleInfo;
    {
        // The store object ends with the block, so the comparison below relies on what was saved
        // and not on this object.
        CRuleDatabase database(m_folder.path());
        ASSERT_EQ(database.AddRule(made), 1);
    }
    EXPECT_EQ(made.generalPage.ruleName, "Project mail");
    EXPECT_EQ(made.generalPage.automaticProcessing, 1);
    EXPECT_EQ(made.generalPage.ruleType, RULE_TYPE_INCOMING);
    ASSERT_EQ(made.sourceFolders.size(), 2u);
    // The stamp must be the one of the session's own folder with the same path, so that the rule
    // refers to the right store.
    EXPECT_EQ(made.sourceFolders[0].storeStamp,
              session.sourceFolder(made.sourceFolders[0].folderPath).storeStamp);
    expectSameRule(made, readRule(made.generalPage.ruleId));

    CVelkoRuleSheet edit(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_NE(edit.LoadRule(made.generalPage.ruleId), 0);
    const int edited = runWizard(edit, [&](CVelkoRuleSheet& wizard) {
        EXPECT_EQ(wizard.windowTitle(), "Edit Rule Wizard");
        CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
        typeInto(wizard.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME), QStringLiteral("Project mail 2024"));
        press(wizard, ID_WIZNEXT);
        // A failed ASSERT leaves only this lambda, which is why the wizard's result is checked
        // again after runWizard.
        ASSERT_EQ(source.m_listCtrl.GetItemCount(), 2) << "the stored folders are ticked";
        while (wizard.GetActiveIndex() < 8) press(wizard, ID_WIZNEXT);
        press(wizard, ID_WIZFINISH);
    });
    ASSERT_EQ(edited, ID_WIZFINISH);
    ST_RULE_INFO renamed = edit.m_ruleInfo;
    {
        CRuleDatabase database(m_folder.path());
        // The update goes by the id the wizard loaded and the rule is read back by the id of the
        // first run, which proves that the same record was changed.
        ASSERT_EQ(database.UpdateRule(QString::number(edit.m_nRuleId), renamed), 1);
    }
    EXPECT_EQ(renamed.generalPage.ruleName, "Project mail 2024");
    expectSameRule(renamed, readRule(made.generalPage.ruleId));
}
