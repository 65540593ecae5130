/*
 * Drives the wizard page at index 6 through its controls and checks both what it shows for a
 * stored action part and what Next saves. The fixture's runOnPage opens the wizard on a given rule
 * and runOnStoredPage on a rule id; a lambda then works the page, and tests read the outcome from
 * m_rule once the call has returned. Expected states are written as compact action() values and
 * Shown rows, compared by expectSameAction and expectShows. Dialogs the page opens are answered by
 * handlers passed along with the lambda.
 */
#include <QTest>

#include "Selvorant/ActionSchedulingOtherTemplates.h"
#include "Selvorant/DlgPickRule.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoMessageFolder.h"
#include "Selvorant/VelkoRuleActionOnMessagePage.h"
#include "WizardPageFixture.h"
#include "common/rules/tests/RuleTestDatabase.h"

using namespace platform::ui;

namespace {

// Zero-based; the page's own m_nCurrentStep is one higher, 7.
constexpr int kActionPage = 6;
const QString kCopyTip = QStringLiteral("Select a folder to copy processed email");
const QString kMoveTip = QStringLiteral("Select a folder to move processed email");

CVelkoRuleActionOnMessagePage& actionPage(CVelkoRuleSheet& wizard) {
    return pageAt<CVelkoRuleActionOnMessagePage>(wizard, kActionPage);
}

void click(Dialog& page, int id) { clickButton(page.GetDlgItem(id)); }

// Gives the position within ids, not the control id. The first checked button wins, and -1 stands
// for none, so a group with no choice fails against any expected index.
int checkedRadio(Dialog& page, std::initializer_list<int> ids) {
    int index = 0;
    for (int id : ids) {
        if (page.IsDlgButtonChecked(id)) return index;
        ++index;
    }
    return -1;
}

// A flag of 0 to 7 is the entry's position in the flag list and 8 means no flag. For example
// action(0, 1, 2, "", "X", 1, 0, 1) marks unread, sets the yellow flag, moves to X and leaves a
// description in place of the attachments.
ST_ACTION_ON_MESSAGE_PAGE action(int markRead, int markUnread, int flag, const char* copy, const char* move,
                                 int remove, int shortcut, int description, const char* storeId = "",
                                 const char* folderId = "") {
    ST_ACTION_ON_MESSAGE_PAGE a;
    a.markRead = markRead;
    a.markUnread = markUnread;
    a.flagColour = flag;
    a.copyToFolderPath = QString::fromUtf8(copy);
    a.moveToFolderPath = QString::fromUtf8(move);
    a.deleteAttachments = remove;
    a.leaveShortcut = shortcut;
    a.leaveTextDescription = description;
    a.targetStoreEntryId = QString::fromUtf8(storeId);
    a.targetFolderEntryId = QString::fromUtf8(folderId);
    return a;
}

ST_RULE_INFO withAction(const ST_ACTION_ON_MESSAGE_PAGE& part, const char* name = "Actions") {
    ST_RULE_INFO rule;
    rule.generalPage.ruleName = QString::fromUtf8(name);
    rule.actionPage = part;
    return rule;
}

// The action parts are put into two otherwise default rules so that expectSameRule can compare
// them; reservedText is compared on its own in addition.
void expectSameAction(const ST_ACTION_ON_MESSAGE_PAGE& a, const ST_ACTION_ON_MESSAGE_PAGE& b) {
    ST_RULE_INFO x, y;
    x.actionPage = a;
    y.actionPage = b;
    expectSameRule(x, y);
    EXPECT_EQ(a.reservedText, b.reservedText);
}

// What the page shows of a rule's action part.
struct Shown {
    // Each bool stands for a check box and also for the enabled state of the controls under it.
    bool flag;
    const char* flagText;
    bool mark;
    // 0 is read, 1 is unread; not compared while mark is false.
    int markChoice;
    bool copyMove;
    // 0 is copy, 1 is move.
    int copyMoveChoice;
    const char* folder;
    bool attachments;
    // 0 is delete, 1 is shortcut, 2 is description.
    int attachmentChoice;
};

// Radio choices are compared only under a ticked box, because an unticked group has no meaningful
// choice. The flag text and the folder are compared in either case, so a row must give them even
// when their group is off.
void expectShows(CVelkoRuleActionOnMessagePage& page, const Shown& s) {
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_ACTION_FLAG), int(s.flag));
    EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FLAG_LIST), s.flagText);
    for (int id : {IDC_ACTION_FLAG_LIST, IDC_ACTION_FLAG_LABEL})
        EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), s.flag);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_ACTION_MARK), int(s.mark));
    if (s.mark) {
        EXPECT_EQ(checkedRadio(page, {IDC_ACTION_MARK_READ, IDC_ACTION_MARK_UNREAD}), s.markChoice);
    }
    for (int id : {IDC_ACTION_MARK_READ, IDC_ACTION_MARK_UNREAD})
        EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), s.mark);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_ACTION_COPY_MOVE), int(s.copyMove));
    if (s.copyMove) {
        EXPECT_EQ(checkedRadio(page, {IDC_ACTION_COPY, IDC_ACTION_MOVE}), s.copyMoveChoice);
        // The tooltip of the browse button follows the copy or move choice.
        EXPECT_EQ(page.GetDlgItem(IDC_ACTION_BROWSE)->toolTip(), s.copyMoveChoice == 1 ? kMoveTip : kCopyTip);
    }
    EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FOLDER), s.folder);
    for (int id :
         {IDC_ACTION_COPY, IDC_ACTION_MOVE, IDC_ACTION_FOLDER, IDC_ACTION_BROWSE, IDC_ACTION_FOLDER_LABEL})
        EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), s.copyMove);
    EXPECT_EQ(page.IsDlgButtonChecked(IDC_ACTION_ATTACHMENTS), int(s.attachments));
    if (s.attachments) {
        EXPECT_EQ(checkedRadio(page, {IDC_ACTION_DELETE, IDC_ACTION_SHORTCUT, IDC_ACTION_DESCRIPTION}),
                  s.attachmentChoice);
    }
    for (int id : {IDC_ACTION_DELETE, IDC_ACTION_SHORTCUT, IDC_ACTION_DESCRIPTION})
        EXPECT_EQ(ownEnabled(page.GetDlgItem(id)), s.attachments);
}

}  // namespace

// Each case goes from a stored part to the page and, with no user change, through Next to a saved
// part, so the differences between stored and saved are what loading and saving normalise.
TEST_F(WizardPageTest, ActionPageLoadsTheStoredCombinationsAndNextSavesThem) {
    struct Case {
        const char* name;
        ST_ACTION_ON_MESSAGE_PAGE stored;
        Shown shown;
        ST_ACTION_ON_MESSAGE_PAGE saved;
    };
    // Contradictory values load as no choice: both marks, or both paths, leave their box unticked
    // and are saved as zeros and empty paths, with the identifiers dropped too. Delete with
    // shortcut and description both set falls back to plain delete. A shortcut without delete
    // counts as nothing. Flag code 8 leaves the box unticked while the list rests on its first
    // entry. Identifiers lose trailing blanks, as "S1  " is saved as "S1".
    const Case cases[] = {
        {"no action",
         action(0, 0, 8, "", "", 0, 0, 0),
         {false, "Red flag", false, 0, false, 0, "", false, 0},
         action(0, 0, 8, "", "", 0, 0, 0)},
        {"flag, read, copy, shortcut",
         action(1, 0, 6, "Personal Folders\\Done", "", 1, 1, 0, "S1  ", "F1 "),
         {true, "Complte flag", true, 0, true, 0, "Personal Folders\\Done", true, 1},
         action(1, 0, 6, "Personal Folders\\Done", "", 1, 1, 0, "S1", "F1")},
        {"red flag, unread, move, description",
         action(0, 1, 0, "", "Archive\\Old Mail", 1, 0, 1, "S2", "F2"),
         {true, "Red flag", true, 1, true, 1, "Archive\\Old Mail", true, 2},
         action(0, 1, 0, "", "Archive\\Old Mail", 1, 0, 1, "S2", "F2")},
        {"both marks, both paths, delete with both",
         action(1, 1, 7, "Personal Folders\\A", "Personal Folders\\B", 1, 1, 1, "S3", "F3"),
         {true, "Clear flag", false, 0, false, 0, "", true, 0},
         action(0, 0, 7, "", "", 1, 0, 0)},
        {"a shortcut without delete",
         action(0, 0, 8, "", "", 0, 1, 0, "S4", "F4"),
         {false, "Red flag", false, 0, false, 0, "", false, 0},
         action(0, 0, 8, "", "", 0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ST_RULE_INFO rule = withAction(c.stored);
        // The expected parts leave this field at its default, so the comparison after Next passes
        // only if saving clears the text.
        rule.actionPage.reservedText = QStringLiteral("left by an older version");
        runOnPage(kActionPage, rule, [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
            EXPECT_EQ(page.m_nCurrentStep, 7);
            EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_NEXT) << "kept from before";
            expectShows(page, c.shown);
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(wizard.GetActiveIndex(), kActionPage + 1);
        });
        expectSameAction(m_rule.actionPage, c.saved);
    }
}

// The position of an entry is the code stored in flagColour, so reordering the list would change
// the meaning of rules already stored.
TEST_F(WizardPageTest, ActionPageListsTheFlagsAtTheirCodes) {
    runOnPage(kActionPage, ST_RULE_INFO(), [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
        auto* flags = page.item<ComboBox>(IDC_ACTION_FLAG_LIST);
        QStringList entries;
        for (int n = 0; n < flags->GetCount(); ++n) entries << flags->GetLBText(n);
        EXPECT_EQ(entries, QStringList({"Red flag", "Blue flag", "Yellow flag", "Green flag", "Orange flag",
                                        "Purple flag", "Complte flag", "Clear flag"}));
        QWidget* editTemplate = page.GetDlgItem(IDC_ACTION_EDIT_TEMPLATE);
        // The template button exists on the page but is neither visible nor enabled.
        EXPECT_FALSE(ownVisible(editTemplate));
        EXPECT_FALSE(ownEnabled(editTemplate));
    });
}

// Follows one edit from the clicks to the rule, from there into the store, and back onto a freshly
// opened page.
TEST_F(WizardPageTest, ActionPageSavesWhatTheUserChoseAndItReadsBackTheSame) {
    const ST_RULE_INFO rule =
        withAction(action(0, 0, 8, "Personal Folders\\Inbox\\Done  ", "", 0, 0, 0, "store-1 ", "folder-1\t"));
    runOnPage(kActionPage, rule, [&](CVelkoRuleSheet& wizard) {
        CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
        click(page, IDC_ACTION_FLAG);
        // Entry 2 must be saved as code 2 and come back as "Yellow flag".
        chooseEntry(*page.item<ComboBox>(IDC_ACTION_FLAG_LIST), 2);
        click(page, IDC_ACTION_MARK);
        EXPECT_TRUE(ownEnabled(page.GetDlgItem(IDC_ACTION_MARK_UNREAD)));
        click(page, IDC_ACTION_MARK_UNREAD);
        // Switching to move, to copy and back proves that the tooltip follows each click and that
        // the last choice decides which path field is filled.
        click(page, IDC_ACTION_MOVE);
        EXPECT_EQ(page.GetDlgItem(IDC_ACTION_BROWSE)->toolTip(), kMoveTip);
        click(page, IDC_ACTION_COPY);
        EXPECT_EQ(page.GetDlgItem(IDC_ACTION_BROWSE)->toolTip(), kCopyTip);
        click(page, IDC_ACTION_MOVE);
        click(page, IDC_ACTION_ATTACHMENTS);
        click(page, IDC_ACTION_DESCRIPTION);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(wizard.GetActiveIndex(), kActionPage + 1);
    });
    // The rule was loaded with a copy path; after the switch the same text sits in the move path
    // and the copy path is empty. The page leaves the path's trailing blanks alone but trims the
    // identifiers, including the tab after folder-1.
    expectSameAction(m_rule.actionPage,
                     action(0, 1, 2, "", "Personal Folders\\Inbox\\Done  ", 1, 0, 1, "store-1", "folder-1"));

    const ST_RULE_INFO back = storeAndReadBack(m_rule);
    ST_RULE_INFO expected = m_rule;
    // Id and priority are taken from the stored rule, so the comparison covers the remaining
    // parts.
    expected.generalPage.ruleId = back.generalPage.ruleId;
    expected.generalPage.priority = back.generalPage.priority;
    // The trailing blanks that the page kept are gone once the rule has been through the store.
    expected.actionPage.moveToFolderPath = QStringLiteral("Personal Folders\\Inbox\\Done");
    expectSameRule(expected, back);
    runOnStoredPage(kActionPage, back.generalPage.ruleId, [&](CVelkoRuleSheet& wizard) {
        expectShows(actionPage(wizard),
                    {true, "Yellow flag", true, 1, true, 1, "Personal Folders\\Inbox\\Done", true, 2});
    });
}

// Next must refuse a copy or move without a folder, with wording that depends on the choice.
TEST_F(WizardPageTest, ActionPageAsksForTheFolderOfACopyOrMove) {
    const struct {
        int choice;
        const char* message;
    } cases[] = {{IDC_ACTION_COPY, "Please select folder to copy processed messages."},
                 {IDC_ACTION_MOVE, "Please select folder to move processed messages."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ScriptedMessageBoxes boxes;
        runOnPage(kActionPage, withAction(action(1, 0, 8, "", "", 0, 0, 0)), [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
            click(page, IDC_ACTION_COPY_MOVE);
            click(page, c.choice);
            press(wizard, ID_WIZNEXT);
            // A failing ASSERT returns from the lambda alone; the test function goes on after
            // runOnPage.
            ASSERT_EQ(boxes.calls().size(), 1u);
            EXPECT_EQ(boxes.calls()[0].text, c.message);
            EXPECT_EQ(boxes.calls()[0].style, MB_OK) << "a plain box";
            EXPECT_EQ(wizard.GetActiveIndex(), kActionPage);
            // The rule still holds the markRead it was loaded with after the refused Next.
            EXPECT_EQ(wizard.m_ruleInfo.actionPage.markRead, 1);
            EXPECT_TRUE(page.IsDlgButtonChecked(IDC_ACTION_COPY_MOVE)) << "the page keeps what was entered";
        });
    }
}

// A page that has already shown one rule's folder must not keep it when another rule without a
// folder is loaded into the same wizard. The two stored rules differ in just that: one has a path
// with identifiers, the other has neither.
TEST_F(WizardPageTest, ActionPageClearsTheFolderOfAReloadedRuleWithoutOne) {
    SessionFixture session;
    const int withFolder = addRule(
        withAction(action(0, 0, 8, "Personal Folders\\Done", "", 0, 0, 0, "S1", "F1"), "With folder"));
    addRule(withAction(action(0, 0, 8, "", "", 0, 0, 0), "Without"));
    // Answers the rule picker by finding the row whose column 1 reads "Without", so the test does
    // not depend on the order of the rules.
    const auto pickWithout = [](Dialog& dialog) {
        auto& picker = static_cast<CDlgPickRule&>(dialog);
        picker.show();
        for (int row = 0; row < picker.m_listCtrl.GetItemCount(); ++row)
            if (picker.m_listCtrl.GetItemText(row, 1) == "Without") clickListRow(picker.m_listCtrl, row);
        press(picker, IDOK);
    };
    ScriptedMessageBoxes boxes;
    runOnStoredPage(
        kActionPage, withFolder,
        [&](CVelkoRuleSheet& wizard) {
            CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
            EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FOLDER), "Personal Folders\\Done");
            // Inherit on the first page opens the picker and loads the chosen rule; coming back to
            // the action page makes it show the new values.
            wizard.SetActivePage(0);
            press(*wizard.GetActivePage(), IDC_INHERIT);
            wizard.SetActivePage(kActionPage);
            EXPECT_FALSE(page.IsDlgButtonChecked(IDC_ACTION_COPY_MOVE));
            EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FOLDER), "") << "no folder without its identifiers";
            // Ticking the box without touching the radio buttons gives copy, as the message below
            // shows.
            click(page, IDC_ACTION_COPY_MOVE);
            press(wizard, ID_WIZNEXT);
            EXPECT_EQ(boxes.texts(), QStringList{"Please select folder to copy processed messages."});
            EXPECT_EQ(wizard.GetActiveIndex(), kActionPage);
        },
        {pickWithout});
}

// The page is browsed twice, first cancelled and then accepted, so one run shows that Cancel
// changes nothing and that OK replaces the path together with both identifiers.
TEST_F(WizardPageTest, ActionPageBrowseTakesThePickedFolderWithItsIdentifiers) {
    SessionFixture session;
    const QString preset = QStringLiteral("Personal Folders\\Inbox\\Projects");
    // The fixture's identifiers for the folder about to be picked are the reference for the saved
    // ones.
    const ST_SELECTED_STORE_PATH_DEAILS old = session.sourceFolder(QStringLiteral("Archive\\Old Mail"));
    // The picker opens on the folder shown; Cancel keeps it, OK takes the clicked one.
    const auto pick = [&](bool ok) {
        // Each call returns a handler for one opening of the picker; the two given to runOnPage
        // are used in order.
        return [&, ok](Dialog& dialog) {
            auto& picker = static_cast<CVelkoMessageFolder&>(dialog);
            picker.show();
            EXPECT_EQ(picker.m_strFolderPath, preset);
            TreeCtrl& tree = *picker.m_treeFolders;
            ASSERT_NE(tree.GetSelectedItem(), nullptr);
            EXPECT_EQ(tree.GetItemText(tree.GetSelectedItem()), "Projects");
            HTREEITEM folder = findItem(tree, QStringLiteral("Archive\\Old Mail"));
            ASSERT_NE(folder, nullptr);
            // visualItemRect is relative to the viewport, so the item has to be scrolled into view
            // or the click would land outside it.
            tree.scrollToItem(folder);
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(folder).center());
            press(picker, ok ? IDOK : IDCANCEL);
        };
    };
    runOnPage(kActionPage,
              withAction(action(0, 0, 8, "", "Personal Folders\\Inbox\\Projects", 0, 0, 0, "old-store",
                                "old-folder")),
              [&](CVelkoRuleSheet& wizard) {
                  CVelkoRuleActionOnMessagePage& page = actionPage(wizard);
                  press(page, IDC_ACTION_BROWSE);
                  EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FOLDER), preset) << "cancelled";
                  press(page, IDC_ACTION_BROWSE);
                  EXPECT_EQ(page.GetDlgItemText(IDC_ACTION_FOLDER), "Archive\\Old Mail");
                  // Changing from move to copy after picking must carry the picked folder over to
                  // the copy path.
                  click(page, IDC_ACTION_COPY);
                  press(wizard, ID_WIZNEXT);
                  EXPECT_EQ(wizard.GetActiveIndex(), kActionPage + 1);
              },
              {pick(false), pick(true)});
    EXPECT_EQ(m_rule.actionPage.copyToFolderPath, "Archive\\Old Mail");
    EXPECT_EQ(m_rule.actionPage.moveToFolderPath, "");
    // Neither "old-store" nor "old-folder" may survive the new pick, and trailing white space is
    // trimmed as for typed rules.
    EXPECT_EQ(m_rule.actionPage.targetStoreEntryId, TrimmedTrailingWhiteSpace(old.storeEntryId));
    EXPECT_EQ(m_rule.actionPage.targetFolderEntryId, TrimmedTrailingWhiteSpace(old.folderEntryId));
    // Guards the comparison above, which two empty identifiers would also satisfy.
    EXPECT_FALSE(m_rule.actionPage.targetFolderEntryId.isEmpty());
}
