/*
 * Checks the target page: the folder where attachments go, the variables that name its
 * sub-folders, and what Next accepts and stores. The page comes third, so runOnTargetPage() first
 * walks through the general and source pages, hands the open page to the test's lambda and
 * afterwards copies the rule to m_rule. Tests look at controls inside the lambda and at the stored
 * values after it. Dialogs opened from the wizard, such as the date format chooser, are answered
 * by scripts passed along with the lambda.
 */
#include <QDir>
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoDateFormat.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"
#include "Selvorant/VelkoRuleTargetPage.h"
#include "platform/ui/Shell.h"

using namespace platform::ui;

namespace {

// Provides an existing target folder, a session and the walk to the page. m_rule and m_result hold
// the outcome of the latest walk, so a test that walks twice has to check the first outcome before
// the second walk.
class TargetPage : public RuleWindowsTest {
public:
    void SetUp() override {
        RuleWindowsTest::SetUp();
        m_target = m_folder.filePath(QStringLiteral("attachments"));
        ASSERT_TRUE(QDir().mkpath(m_target));
    }
    // Walks to the Target page of a wizard over that stored rule (0: a new one).
    void runOnTargetPage(int ruleId, const std::function<void(CVelkoRuleSheet&, CVelkoRuleTargetPage&)>& user,
                         std::vector<Dialog::ModalScript> nested = {}) {
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_NE(sheet.LoadRule(ruleId), 0);
        m_result = runWizard(
            sheet,
            [&](CVelkoRuleSheet& wizard) {
                press(wizard, ID_WIZNEXT);
                CVelkoRuleSourcePage& source = *wizard.GetSourcePage();
                // The source page refuses Next without a folder, so one is ticked for a new rule.
                // A stored rule brings its own, and another click could take that tick off again.
                if (source.m_listCtrl.GetItemCount() == 0)
                    clickStateIcon(source.m_treeCtrl,
                                   findItem(source.m_treeCtrl, QStringLiteral("Archive\\Old Mail")));
                press(wizard, ID_WIZNEXT);
                // Has to hold before the cast in the next line, which does not check the type of
                // the page.
                ASSERT_EQ(wizard.GetActiveIndex(), 2);
                user(wizard, *static_cast<CVelkoRuleTargetPage*>(wizard.GetActivePage()));
            },
            std::move(nested));
        // Taken after the wizard has ended, and also when the page refused, so that a test can see
        // that nothing was stored.
        m_rule = sheet.m_ruleInfo;
    }
    static QStringList listed(CVelkoRuleTargetPage& page, int id) {
        QStringList texts;
        auto* list = page.item<ListBox>(id);
        for (int i = 0; i < list->GetCount(); ++i) texts << list->GetText(i);
        return texts;
    }
    static void choose(CVelkoRuleTargetPage& page, const QString& variable) {
        auto* list = page.item<ListBox>(IDC_VARIABLES);
        // The row is looked up by its whole text, since "Message Subject" is also the start of a
        // longer variable name. The rectangle of an item is in viewport coordinates, so the click
        // goes to the viewport and not to the list.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(list->FindStringExact(-1, variable))).center());
        press(page, IDC_INCLUDE);
    }

    SessionFixture m_session;
    QString m_target;
    ST_RULE_INFO m_rule;
    int m_result = 0;
};

}  // namespace

TEST_F(TargetPage, WithoutSubFoldersAnExistingFolderIsEnough) {
    runOnTargetPage(0, [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_VARIABLES)));
        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_INCLUDE)));
        // Two slashes are typed, but the sample shows the path with one.
        typeInto(page.GetDlgItem(IDC_TARGET_FOLDER), m_target + QStringLiteral("//"));
        EXPECT_EQ(page.GetDlgItemText(IDC_FOLDER_SAMPLE), m_target + QStringLiteral("/"))
            << "one \"/\" in the sample";
        // Takes away one of the two slashes and adds two blanks, so the text ends in "/" and
        // blanks. Next cuts the blanks, keeps the slash, and puts the trimmed text back in the
        // control as well as in the rule.
        QTest::keyClick(page.GetDlgItem(IDC_TARGET_FOLDER), Qt::Key_Backspace);
        QTest::keyClicks(page.GetDlgItem(IDC_TARGET_FOLDER), QStringLiteral("  "));
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), 3);
        EXPECT_EQ(page.GetDlgItemText(IDC_TARGET_FOLDER), m_target + QStringLiteral("/"));
    });
    EXPECT_EQ(m_rule.targetPage.targetFolder, m_target + QStringLiteral("/"))
        << "trailing blanks cut, \"/\" kept";
    EXPECT_EQ(m_rule.targetPage.createSubFolders, 0);
    EXPECT_TRUE(m_rule.targetPage.subFolderVariables.isEmpty());
}

TEST_F(TargetPage, NextRefusesAMissingFolderAndSubFoldersWithoutVariables) {
    struct Case {
        const char* name;
        // A function and not a string, because the path of m_target is known only once SetUp() has
        // run.
        std::function<QString(TargetPage&)> folder;  // typed; empty: browsed
        bool browse;
        bool subFolders;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"a typed folder that does not exist",
         [](TargetPage& t) { return t.m_target + QStringLiteral("/none"); }, false, false,
         "Please select the folder using Browse button."},
        {"a browsed folder that does not exist",
         [](TargetPage& t) { return t.m_target + QStringLiteral("/gone"); }, true, false,
         "Please select the folder using Browse button."},
        {"no folder", [](TargetPage&) { return QString(); }, false, false,
         "Please select the folder using Browse button."},
        {"a file, not a folder",
         [](TargetPage& t) {
             // Opening for writing creates the file, and the QFile closes it on return. The path
             // then exists but is no folder.
             QFile file(t.m_target + QStringLiteral("/file.txt"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return file.fileName();
         },
         false, false, "Please select the folder using Browse button."},
        {"sub-folders without a variable", [](TargetPage& t) { return t.m_target; }, false, true,
         "Please select at least one sub folder name."},
    };
    for (const Case& c : cases) {
        // Worked out before the shell is set up, because the browse case needs it as the shell's
        // answer.
        const QString folder = c.folder(*this);
        ScriptedShell shell({folder});
        ScriptedMessageBoxes boxes;
        runOnTargetPage(0, [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
            if (c.browse)
                press(page, IDC_BROWSE);
            else
                typeInto(page.GetDlgItem(IDC_TARGET_FOLDER), folder);
            if (c.subFolders) {
                QTest::mouseClick(page.GetDlgItem(IDC_CREATE_SUB_FOLDER), Qt::LeftButton);
                // Leaves no variable chosen whatever the check box may have brought in, so that
                // the refusal can only be about the empty list.
                press(page, IDC_EXCLUDE_ALL);
            }
            // Drops messages from the walk and from the typing; what remains is what Next itself
            // shows.
            boxes.clear();
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), 2) << c.name;
            ASSERT_EQ(boxes.texts(), QStringList{QString::fromLatin1(c.message)}) << c.name;
            EXPECT_EQ(boxes.calls()[0].style & MB_ICONMASK, 0u) << c.name;
            // A refusal leaves the text for the user to correct.
            EXPECT_EQ(page.GetDlgItemText(IDC_TARGET_FOLDER), folder) << c.name;
        });
        EXPECT_TRUE(m_rule.targetPage.targetFolder.isEmpty()) << c.name << ": the rule is untouched";
        if (c.browse) {
            ASSERT_EQ(shell.calls().size(), 1u);
            EXPECT_EQ(shell.calls()[0].kind, Shell::Kind::BrowseFolder);
            EXPECT_EQ(shell.calls()[0].caption, "Select the target folder");
        }
    }
}

TEST_F(TargetPage, VariablesNameTheLevelsAndTheDateFormatGoesWithTheDate) {
    runOnTargetPage(0,
                    [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
                        typeInto(page.GetDlgItem(IDC_TARGET_FOLDER), m_target);
                        QTest::mouseClick(page.GetDlgItem(IDC_CREATE_SUB_FOLDER), Qt::LeftButton);
                        EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_INCLUDE_ALL)));
                        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_DATE_FORMAT))) << "no date chosen";
                        // Including a variable selects it in the right-hand list. After two of
                        // them the date is selected and last, so Move Down is disabled and Move Up
                        // is possible.
                        choose(page, QStringLiteral("Sender Name"));
                        choose(page, QStringLiteral("Message Date"));
                        EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_DATE_FORMAT)));
                        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_MOVE_DOWN))) << "the last is selected";
                        // Swaps the date with the sender. It is still selected and now first, so
                        // Move Up is disabled in turn.
                        press(page, IDC_MOVE_UP);
                        EXPECT_EQ(
                            listed(page, IDC_SELECTED_VARIABLES),
                            QStringList({QStringLiteral("Message Date"), QStringLiteral("Sender Name")}));
                        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_MOVE_UP)));
                        // The order of the list is the order of the folder levels, the first
                        // variable being the outermost.
                        EXPECT_EQ(page.GetDlgItemText(IDC_FOLDER_SAMPLE),
                                  m_target + QStringLiteral("/%Message Date%/%Sender Name%/"));
                        // Opens the chooser, which the script at the end of the call answers while
                        // this press is still running.
                        press(page, IDC_DATE_FORMAT);
                        press(wizard, ID_WIZNEXT);
                    },
                    {[](Dialog& d) {
                        auto& chooser = static_cast<CVelkoDateFormat&>(d);
                        EXPECT_EQ(chooser.GetDatePattern(), "dd/mm/yyyy");
                        // Entry 3 is "mm/dd/yy", as the stored format shows below.
                        chooser.m_comboDatePattern->SetCurSel(3);
                        press(chooser, IDOK);
                    }});
    EXPECT_EQ(m_rule.targetPage.createSubFolders, 1);
    EXPECT_EQ(m_rule.targetPage.subFolderVariables,
              QStringList({QStringLiteral("Message Date"), QStringLiteral("Sender Name")}));
    EXPECT_EQ(m_rule.targetPage.dateFormat, "mm/dd/yy");

    // Without the date, the format is stored empty.
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QStringLiteral("Dated");
    rule.sourceFolders = {m_session.sourceFolder(QStringLiteral("Archive\\Old Mail"))};
    // The stored rule has a format of its own, so an empty one after Next is the page's doing and
    // not just a value never set.
    rule.targetPage = {1, m_target, QStringLiteral("yyyy"), {QStringLiteral("Message Date")}};
    const int id = addRule(rule);
    runOnTargetPage(id, [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
        // The date is the only variable and is removed here; "File Name" takes its place because
        // an empty list would be refused.
        press(page, IDC_EXCLUDE);
        choose(page, QStringLiteral("File Name"));
        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_DATE_FORMAT)));
        press(wizard, ID_WIZNEXT);
    });
    EXPECT_EQ(m_rule.targetPage.subFolderVariables, QStringList{QStringLiteral("File Name")});
    EXPECT_TRUE(m_rule.targetPage.dateFormat.isEmpty());
}

// The page shows a single subject variable plus a check box, but the rule stores two different
// names. Saving with the box ticked turns "Message Subject" into "Message Subject Without RE or
// FW", and loading turns that back into the plain name and a tick.
TEST_F(TargetPage, TheSubjectWithoutReplyPrefixesIsStoredLoadedAndClearedByALaterLoad) {
    runOnTargetPage(0, [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
        typeInto(page.GetDlgItem(IDC_TARGET_FOLDER), m_target);
        QTest::mouseClick(page.GetDlgItem(IDC_CREATE_SUB_FOLDER), Qt::LeftButton);
        EXPECT_FALSE(ownEnabled(page.GetDlgItem(IDC_REMOVE_RE_FW)));
        choose(page, QStringLiteral("Message Subject"));
        QTest::mouseClick(page.GetDlgItem(IDC_REMOVE_RE_FW), Qt::LeftButton);
        // The sample keeps the plain name even with the box ticked; the longer name appears only
        // in the rule.
        EXPECT_EQ(page.GetDlgItemText(IDC_FOLDER_SAMPLE), m_target + QStringLiteral("/%Message Subject%/"));
        press(wizard, ID_WIZNEXT);
    });
    ASSERT_EQ(m_rule.targetPage.subFolderVariables,
              QStringList{QStringLiteral("Message Subject Without RE or FW")});

    ST_RULE_INFO variant = m_rule;
    variant.generalPage.ruleName = QStringLiteral("Variant");
    const int variantId = addRule(variant);
    ST_RULE_INFO plain = m_rule;
    plain.generalPage.ruleName = QStringLiteral("Plain");
    plain.targetPage.subFolderVariables = {QStringLiteral("Message Subject")};
    // Gives the picker a rule with the plain subject, to be inherited after the page has already
    // loaded the other one.
    addRule(plain);
    ScriptedMessageBoxes boxes;
    runOnTargetPage(
        variantId,
        [&](CVelkoRuleSheet& wizard, CVelkoRuleTargetPage& page) {
            EXPECT_EQ(listed(page, IDC_SELECTED_VARIABLES), QStringList{QStringLiteral("Message Subject")});
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_REMOVE_RE_FW));
            // Two steps back, from index 2 to the general page, where the inherit button is.
            press(wizard, ID_WIZBACK);
            press(wizard, ID_WIZBACK);
            press(*wizard.GetGeneralPage(), IDC_INHERIT);
            // The inherited name is taken; the rule keeps its own.
            typeInto(wizard.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME), QStringLiteral("Variant"));
            press(wizard, ID_WIZNEXT);
            press(wizard, ID_WIZNEXT);
            // It is the same page object as before, so the tick from the first load is still there
            // unless the new load clears it.
            ASSERT_EQ(wizard.GetActivePage(), &page);
            EXPECT_EQ(listed(page, IDC_SELECTED_VARIABLES), QStringList{QStringLiteral("Message Subject")});
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_REMOVE_RE_FW)) << "the later load clears the box";
            press(wizard, ID_WIZNEXT);
        },
        {[](Dialog& d) {
            auto& picker = static_cast<CDlgPickRule&>(d);
            // The picker is searched by the name in column 1, so the order of its rows does not
            // matter.
            for (int row = 0; row < picker.m_listCtrl.GetItemCount(); ++row)
                if (picker.m_listCtrl.GetItemText(row, 1) == "Plain") clickListRow(picker.m_listCtrl, row);
            press(picker, IDOK);
        }});
    EXPECT_EQ(m_rule.targetPage.subFolderVariables, QStringList{QStringLiteral("Message Subject")});
    // No message came up, neither from the changed name nor from a refused page.
    EXPECT_TRUE(boxes.calls().empty());
}

TEST_F(TargetPage, TypingPastTheLimitShowsTheLengthMessage) {
    ScriptedMessageBoxes boxes;
    runOnTargetPage(0, [&](CVelkoRuleSheet&, CVelkoRuleTargetPage& page) {
        QWidget* edit = page.GetDlgItem(IDC_TARGET_FOLDER);
        // Fills the field to exactly 255 characters, which is still allowed; the key after it
        // would be the 256th.
        typeInto(edit, QString(255, QLatin1Char('d')));
        QTest::keyClick(edit, Qt::Key_X);
        // Handles what the key press has posted; the message counts as shown only after that.
        drainPosted();
        EXPECT_EQ(
            boxes.texts(),
            QStringList{QStringLiteral("Length of the folder name should not be more than 255 characters.")});
        // The extra character is not taken, so the text keeps its 255.
        EXPECT_EQ(page.GetDlgItemText(IDC_TARGET_FOLDER).size(), 255);
    });
}
