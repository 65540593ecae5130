/*
 * Checks how the source page turns stored folders into ticks in its tree, and ticks back into the
 * folders of the rule. The page keeps m_lstNodes in the order in which the tree was filled, and
 * both the list beside the tree and the saved folders follow that order. The tests therefore build
 * their expectations from m_lstNodes instead of assuming a fixed order. A SessionFixture supplies
 * the stores; the last test runs without one to see the fill fail.
 */
#include <QTest>

#include "RuleWindowsFixture.h"
#include "Selvorant/RuleTemplates.h"
#include "Selvorant/VelkoRuleGeneralPage.h"
#include "Selvorant/VelkoRuleSourcePage.h"

using namespace platform::ui;

namespace {

// Gives the tests three views of the page as path lists, so that the tree, the list beside it and
// the fill order can be compared with a plain ==.
class SourcePage : public RuleWindowsTest {
protected:
    // The list beside the tree, top to bottom.
    static QStringList selectedList(CVelkoRuleSourcePage& page) {
        QStringList rows;
        for (int i = 0; i < page.m_listCtrl.GetItemCount(); ++i) rows << page.m_listCtrl.GetItemText(i, 0);
        return rows;
    }
    // Asks the tree itself for each check mark, not the checkState of the node, and returns the
    // paths in fill order.
    static QStringList ticked(CVelkoRuleSourcePage& page) {
        QStringList paths;
        for (const ST_TREE_STORE_PATH_DEAILS& node : page.m_lstNodes)
            if (page.m_treeCtrl.GetCheck(static_cast<HTREEITEM>(node.treeItem))) paths << node.folderPath;
        return paths;
    }
    // Sorts the wanted paths into fill order by picking them out of m_lstNodes. A path that the
    // tree does not have drops out of the result, so tests that depend on a path also compare with
    // it by name or check the node count.
    static QStringList nodeOrder(CVelkoRuleSourcePage& page, const QStringList& among) {
        QStringList paths;
        for (const ST_TREE_STORE_PATH_DEAILS& node : page.m_lstNodes)
            if (among.contains(node.folderPath)) paths << node.folderPath;
        return paths;
    }
};

const QString kInbox = QStringLiteral("Personal Folders\\Inbox");
const QString kProjects = QStringLiteral("Personal Folders\\Inbox\\Projects");
const QString kSent = QStringLiteral("Personal Folders\\Sent Items");
const QString kOld = QStringLiteral("Archive\\Old Mail");

}  // namespace

// A stored folder is ticked when its path is exactly equal and, besides that, either both ids or
// the store stamp match. Blanks at the end of an id don't count, but letter case in the path does.
TEST_F(SourcePage, StoredFoldersAreTickedByPathWithBothIdsOrTheStamp) {
    struct Case {
        const char* name;
        std::function<void(ST_SELECTED_STORE_PATH_DEAILS&)> change;
        bool ticked;
    };
    const std::vector<Case> cases = {
        {"as stored", [](ST_SELECTED_STORE_PATH_DEAILS&) {}, true},
        {"ids with trailing blanks",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) {
             f.storeEntryId += QStringLiteral("  ");
             f.folderEntryId += QStringLiteral(" ");
         },
         true},
        {"store re-opened under new ids, same stamp",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) {
             // Neither id matches now, so the tick rests on the path and the unchanged stamp.
             f.storeEntryId = QStringLiteral("0000NEWSTORE");
             f.folderEntryId = QStringLiteral("0000NEWFOLDER");
         },
         true},
        {"both ids, another stamp",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) { f.storeStamp = QStringLiteral("{x}"); }, true},
        {"one id and another stamp",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) {
             // The store id still matches, but one id is not enough, and the changed stamp closes
             // the other way.
             f.folderEntryId = QStringLiteral("0000NEWFOLDER");
             f.storeStamp = QStringLiteral("{x}");
         },
         false},
        {"path changed, ids still match",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) {
             // Both ids and the stamp are untouched here, which shows that the path has to match
             // in any case.
             f.folderPath = QStringLiteral("Personal Folders\\Inbox (old)");
         },
         false},
        {"path letter case changed",
         [](ST_SELECTED_STORE_PATH_DEAILS& f) { f.folderPath = QStringLiteral("Personal Folders\\inbox"); },
         false},
    };
    SessionFixture session;
    for (const Case& c : cases) {
        ST_SELECTED_STORE_PATH_DEAILS stored = session.sourceFolder(kInbox);
        c.change(stored);
        CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
        ASSERT_EQ(sheet.LoadRule(0), 1);
        // The second folder is unchanged and has to be ticked in each case, so a folder that isn't
        // found must not stop the matching of those after it.
        sheet.m_ruleInfo.sourceFolders = {stored, session.sourceFolder(kOld)};
        ScriptedMessageBoxes boxes;
        runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
            press(wizard, ID_WIZNEXT);
            CVelkoRuleSourcePage& page = *wizard.GetSourcePage();
            ASSERT_EQ(wizard.GetActivePage(), &page) << c.name;
            // Passed through nodeOrder() below, because the rule's order of folders need not be
            // the order of the tree.
            const QStringList expected = c.ticked ? QStringList{kInbox, kOld} : QStringList{kOld};
            EXPECT_EQ(ticked(page), nodeOrder(page, expected)) << c.name;
            EXPECT_EQ(selectedList(page), nodeOrder(page, expected)) << c.name;
            EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_NEXT) << c.name;
            EXPECT_EQ(wizard.GetPageReload(&page), 0) << c.name << ": the fill succeeded";
        });
        // A stored folder that finds no match is dropped without a message.
        EXPECT_TRUE(boxes.calls().empty()) << c.name;
    }
}

TEST_F(SourcePage, TickingAParentTicksNothingElseAndSelectAllTicksEveryItem) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& page = *wizard.GetSourcePage();
        // Asserted because the counts of 6 below rest on it.
        ASSERT_EQ(page.m_lstNodes.size(), 6u) << "two stores and four folders";
        // The click goes to the check mark of the item, the way a user ticks it. Nothing above or
        // below Inbox may change with it.
        clickStateIcon(page.m_treeCtrl, findItem(page.m_treeCtrl, kInbox));
        EXPECT_EQ(ticked(page), QStringList{kInbox});
        EXPECT_EQ(selectedList(page), QStringList{kInbox});

        press(page, IDC_SELECT_ALL);
        EXPECT_EQ(ticked(page).size(), 6) << "stores included";
        QStringList all;
        for (const auto& node : page.m_lstNodes) all << node.folderPath;
        EXPECT_EQ(selectedList(page), all);

        press(page, IDC_UNSELECT_ALL);
        EXPECT_TRUE(ticked(page).isEmpty());
        EXPECT_EQ(page.m_listCtrl.GetItemCount(), 0);
        // The nodes hold their own copy of the state, so it has to be cleared along with the marks
        // in the tree.
        for (const auto& node : page.m_lstNodes)
            EXPECT_EQ(node.checkState, 0) << node.folderPath.toStdString();
    });
}

TEST_F(SourcePage, ListAndRuleFollowFillOrderAndTicksStayAcrossBack) {
    SessionFixture session;
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        press(wizard, ID_WIZNEXT);
        CVelkoRuleSourcePage& page = *wizard.GetSourcePage();
        for (const QString& path : {kOld, kSent, kInbox})
            clickStateIcon(page.m_treeCtrl, findItem(page.m_treeCtrl, path));
        // Each path is clicked in the order Old Mail, Sent Items, Inbox; the expected order comes
        // from the nodes.
        const QStringList order = nodeOrder(page, {kOld, kSent, kInbox});
        EXPECT_EQ(selectedList(page), order) << "fill order, not the order of the clicks";
        clickStateIcon(page.m_treeCtrl, findItem(page.m_treeCtrl, kSent));  // and off again
        const QStringList kept = nodeOrder(page, {kOld, kInbox});
        EXPECT_EQ(selectedList(page), kept);

        // Leaving by Next is what writes the ticked folders to the rule.
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(wizard.GetActiveIndex(), 2);
        QStringList paths;
        for (const auto& f : wizard.m_ruleInfo.sourceFolders) paths << f.folderPath;
        EXPECT_EQ(paths, kept);
        const ST_SELECTED_STORE_PATH_DEAILS inbox = session.sourceFolder(kInbox);
        // The folders were just found to be in the order of kept, so the position of a path there
        // is also its index in the rule.
        const auto& stored = wizard.m_ruleInfo.sourceFolders[kept.indexOf(kInbox)];
        EXPECT_EQ(stored.storeStamp, inbox.storeStamp);
        // Ids are saved without the white space at their end, while the stamp is saved as it is.
        EXPECT_EQ(stored.storeEntryId, TrimmedTrailingWhiteSpace(inbox.storeEntryId));
        EXPECT_EQ(stored.folderEntryId, TrimmedTrailingWhiteSpace(inbox.folderEntryId));

        press(wizard, ID_WIZBACK);
        EXPECT_EQ(selectedList(page), kept);
        // Going back to the first page and forward again enters the source page anew. It must
        // neither fill the tree a second time nor reset the ticks from the rule.
        press(wizard, ID_WIZBACK);
        ASSERT_EQ(wizard.GetActiveIndex(), 0);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(ticked(page), kept) << "the user's ticks are kept";
        EXPECT_EQ(page.m_lstNodes.size(), 6u) << "the tree is filled once";
    });
}

TEST_F(SourcePage, WithoutASessionTheLogonMessageShowsAndNextRefuses) {
    // No SessionFixture here, so the page can't fill its tree and shows the text set below.
    CSelvorantApp app;
    app.m_strLogonMessage =
        QStringLiteral("Logon failed. Please make sure Outlook is installed and configured properly.");
    CVelkoRuleSheet sheet(IDB_WIZARD_WATERMARK, IDB_WIZARD_HEADER);
    ASSERT_EQ(sheet.LoadRule(0), 1);
    struct Held {
        bool cancel, help, close, name, inherit;
    };
    std::vector<MessageBoxCall> calls;
    std::vector<Held> held;
    // Runs while the message is up, in the middle of the fill, which is the one moment when the
    // held controls can be seen. It reads them through sheet, declared before it, and answers OK
    // so that the wizard goes on.
    const MessageBoxHandler previous = setMessageBoxHandler([&](const MessageBoxCall& call) {
        calls.push_back(call);
        held.push_back({ownEnabled(sheet.GetDlgItem(IDCANCEL)), ownEnabled(sheet.GetDlgItem(IDHELP)),
                        sheet.closeDisabled(), ownEnabled(sheet.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME)),
                        ownEnabled(sheet.GetGeneralPage()->GetDlgItem(IDC_INHERIT))});
        return IDOK;
    });
    runWizard(sheet, [&](CVelkoRuleSheet& wizard) {
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].text, app.m_strLogonMessage);
        EXPECT_EQ(calls[0].style & MB_ICONMASK, 0u) << "no icon";
        EXPECT_FALSE(held[0].cancel || held[0].help || held[0].name || held[0].inherit)
            << "held while filling";
        EXPECT_TRUE(held[0].close);
        // Everything held during the fill has to be released after a failure too, or the user
        // could not leave the wizard.
        EXPECT_TRUE(ownEnabled(wizard.GetDlgItem(IDCANCEL)));
        EXPECT_FALSE(wizard.closeDisabled());
        EXPECT_TRUE(ownEnabled(wizard.GetGeneralPage()->GetDlgItem(IDC_RULE_NAME)));
        EXPECT_EQ(wizard.wizardButtons(), PSWIZB_BACK | PSWIZB_NEXT);

        // No folder can be ticked in an empty tree, so Next refuses with the page's own message
        // and stays at index 1.
        press(wizard, ID_WIZNEXT);
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].text, "Please select at least one folder.");
        EXPECT_EQ(calls[1].style & MB_ICONMASK, 0u);
        EXPECT_EQ(wizard.GetActiveIndex(), 1);
        EXPECT_EQ(wizard.GetPageReload(wizard.GetSourcePage()), 1) << "a failed fill is tried again";

        press(wizard, ID_WIZBACK);
        press(wizard, ID_WIZNEXT);
        EXPECT_EQ(calls.size(), 3u) << "the next visit tries again";
    });
    // The handler refers to local variables of this test, so it has to be replaced before they go
    // out of scope.
    setMessageBoxHandler(previous);
}
