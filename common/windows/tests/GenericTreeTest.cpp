/*
 * Exercises the check tree's two ways of reporting a toggle to its parent. A click on a state icon
 * sends the message at once and the reply decides whether the toggle stands, while the space bar
 * toggles first, posts the message and stops accepting input until the parent sets m_bCheckEnabled
 * again. TreeDialog plays the parent: it records each item with the state it sees, then returns
 * the chosen reply.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "common/windows/GenericTree.h"
#include "platform/ui/Dialog.h"

using namespace platform::ui;

namespace {

// A dialog with a check tree that answers the check message as the pages do, with a chosen reply.
struct TreeDialog {
    Dialog dialog;
    CGenericTree* tree = new CGenericTree;
    HTREEITEM store = nullptr;
    HTREEITEM inbox = nullptr;
    HTREEITEM sent = nullptr;
    struct Seen {
        HTREEITEM item;
        bool checked;
    };
    std::vector<Seen> seen;
    // Returned to the tree for each check message; zero makes a clicked item go back to its former
    // state.
    LRESULT reply = 1;
    bool reenable = true;

    TreeDialog() {
        dialog.Create();
        dialog.resize(320, 240);
        dialog.addControl(1011, tree, QRect(10, 10, 300, 220));
        store = tree->InsertItem(QStringLiteral("Personal Folders"));
        inbox = tree->InsertItem(QStringLiteral("Inbox"), store);
        sent = tree->InsertItem(QStringLiteral("Sent Items"), store);
        tree->Expand(store, TVE_EXPAND);
        // The item handle travels in lParam. The check state is read inside the handler, so the
        // record shows what a parent sees at that moment and not the state after a refusal.
        dialog.onMessage(WM_APP_TREE_CHECK_CHANGED, [this](WPARAM, LPARAM lParam) {
            auto item = reinterpret_cast<HTREEITEM>(lParam);
            seen.push_back({item, tree->GetCheck(item)});
            // Without this the tree would go on ignoring clicks and keys after a space-bar change.
            if (reenable) tree->m_bCheckEnabled = 1;
            return reply;
        });
        dialog.show();
    }

    void clickStateIcon(HTREEITEM item) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->stateIconRect(item).center());
    }
    void clickLabel(HTREEITEM item) {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // The state image index sits above the low 12 bits, so 0x2000 gives 2. Here 0 means no box, 1
    // unchecked and 2 checked.
    unsigned stateImage(HTREEITEM item) const { return tree->GetItemState(item, TVIS_STATEIMAGEMASK) >> 12; }
};

}  // namespace

TEST(GenericTree, ClickOnAStateIconTogglesTellsTheParentAndAZeroReplyUndoesIt) {
    struct Case {
        const char* name;
        unsigned before;
        LRESULT reply;
        unsigned after;
    };
    // With a reply of 0, an item that starts at 2 is seen unchecked by the parent and ends at 2
    // again. An item without a box starts at 0 and gains an unchecked box, so the parent sees it
    // as unchecked.
    const Case cases[] = {
        {"unchecked becomes checked", 1, 1, 2},      {"checked becomes unchecked", 2, 1, 1},
        {"no box gets an unchecked box", 0, 1, 1},   {"a refused tick stays unchecked", 1, 0, 1},
        {"a refused untick stays checked", 2, 0, 2},
    };
    for (const Case& c : cases) {
        TreeDialog d;
        d.tree->SetItemState(d.inbox, INDEXTOSTATEIMAGEMASK(c.before), TVIS_STATEIMAGEMASK);
        d.reply = c.reply;
        d.clickStateIcon(d.inbox);
        // The message has already arrived without draining any queue, which shows that a click
        // sends it directly.
        ASSERT_EQ(d.seen.size(), 1u) << c.name;
        EXPECT_EQ(d.seen[0].item, d.inbox) << c.name;
        EXPECT_EQ(d.seen[0].checked, c.before == 1) << c.name << ": the parent sees the new state";
        EXPECT_EQ(d.stateImage(d.inbox), c.after) << c.name;
        EXPECT_EQ(d.tree->GetSelectedItem(), nullptr) << c.name << ": the click selects nothing";
        EXPECT_EQ(d.stateImage(d.store), 1u) << c.name << ": the parent item is left alone";
        EXPECT_EQ(d.stateImage(d.sent), 1u) << c.name;
    }
}

TEST(GenericTree, SpaceBarPostsTheChangeAndTheTreeWaitsForTheParent) {
    TreeDialog d;
    // The space bar acts on the selected item, so a label click selects one first; that click
    // toggles nothing.
    d.clickLabel(d.sent);
    ASSERT_EQ(d.tree->GetSelectedItem(), d.sent);
    QTest::keyClick(d.tree, Qt::Key_Space);
    EXPECT_TRUE(d.tree->GetCheck(d.sent)) << "the key's own handling toggles at once";
    EXPECT_EQ(d.tree->m_bCheckEnabled, 0);
    EXPECT_TRUE(d.seen.empty()) << "posted, not sent";

    // Waiting: a click neither selects nor toggles, and a key does nothing.
    d.clickStateIcon(d.inbox);
    d.clickLabel(d.inbox);
    QTest::keyClick(d.tree, Qt::Key_Space);
    EXPECT_FALSE(d.tree->GetCheck(d.inbox));
    EXPECT_TRUE(d.tree->GetCheck(d.sent));
    EXPECT_EQ(d.tree->GetSelectedItem(), d.sent);

    // Delivers the posted message; its handler also lets the tree accept input again.
    drainPosted();
    ASSERT_EQ(d.seen.size(), 1u);
    EXPECT_EQ(d.seen[0].item, d.sent);
    EXPECT_TRUE(d.seen[0].checked) << "the handler sees the toggled state";
    EXPECT_EQ(d.tree->m_bCheckEnabled, 1);
    d.clickStateIcon(d.inbox);
    EXPECT_TRUE(d.tree->GetCheck(d.inbox)) << "accepting again";
}

TEST(GenericTree, SpaceBarWithoutASelectedItemPostsNothing) {
    TreeDialog d;
    d.tree->setFocus();
    QTest::keyClick(d.tree, Qt::Key_Space);
    drainPosted();
    EXPECT_TRUE(d.seen.empty());
    EXPECT_EQ(d.tree->m_bCheckEnabled, 1);
    EXPECT_FALSE(d.tree->GetCheck(d.store));
}

// With no parent there is nobody to set m_bCheckEnabled again, so the tree must not start waiting
// or it would stay blocked for good.
TEST(GenericTree, SpaceBarWithNoParentWindowStillTogglesAndStaysAccepting) {
    CGenericTree tree;
    HTREEITEM item = tree.InsertItem(QStringLiteral("Inbox"));
    tree.SelectItem(item);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_TRUE(tree.GetCheck(item));
    EXPECT_EQ(tree.m_bCheckEnabled, 1);
}
