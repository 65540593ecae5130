/*
 * Checks tree navigation, image lists and the check box protocol between a tree and its parent
 * window. A click on a state icon toggles the item and sends a message at once, and a reply of
 * zero undoes the toggle. The space bar toggles too but posts its message, and the tree then
 * ignores input until m_bCheckEnabled is 1 again. CheckParent plays the parent: it records what it
 * is told, gives a chosen reply and, if wanted, sets that flag. Posted messages arrive when
 * drainPosted runs, so the tests can look at the tree before and after delivery.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <vector>

#include "platform/ui/Resources.h"
#include "platform/ui/TreeCtrl.h"

using namespace platform::ui;

namespace {

// A parent window that answers the check message as a page would, with a chosen reply.
class CheckParent : public QWidget, public MessageTarget {
public:
    // The tree is a child widget, so Qt deletes it together with this window.
    CheckParent() {
        tree = new CheckTree(this);
        tree->resize(300, 200);
        resize(300, 200);
    }
    // The message carries the item's handle in lParam. The check state is read here, during the
    // message, because a zero reply may change it right afterwards.
    LRESULT WindowProc(unsigned message, WPARAM, LPARAM lParam) override {
        if (message != WM_APP_TREE_CHECK_CHANGED) return 0;
        auto item = reinterpret_cast<HTREEITEM>(lParam);
        seen.push_back({item, tree->GetCheck(item)});
        // Plays the part of a page that has finished its work and lets the tree accept input
        // again.
        if (reenable) tree->m_bCheckEnabled = 1;
        return reply;
    }
    struct Seen {
        HTREEITEM item;
        bool checked;
    };
    CheckTree* tree;
    std::vector<Seen> seen;
    // Nonzero keeps the toggle of a click, zero takes it back.
    LRESULT reply = 1;
    // Set to false to hold the tree in its waiting state after the message has been delivered.
    bool reenable = true;
};

// Mouse events go to the viewport, since the item rectangles are in its coordinates and not in
// those of the tree's frame.
void clickStateIcon(TreeCtrl* tree, HTREEITEM item) {
    const QPoint at = tree->stateIconRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

TEST(TreeCtrl, NavigatesInInsertionOrderWithFirstAndAfterPositions) {
    TreeCtrl tree;
    HTREEITEM store = tree.InsertItem(QStringLiteral("Store"), 0, 0);
    HTREEITEM inbox = tree.InsertItem(QStringLiteral("Inbox"), 3, 3, store);
    HTREEITEM sent = tree.InsertItem(QStringLiteral("Sent"), 7, 7, store);
    // TVI_FIRST puts Drafts ahead of Inbox and Sent. Outbox then names inbox as the item to
    // follow, which gives Drafts, Inbox, Outbox, Sent.
    HTREEITEM drafts = tree.InsertItem(QStringLiteral("Drafts"), 2, 2, store, TVI_FIRST);
    HTREEITEM outbox = tree.InsertItem(QStringLiteral("Outbox"), 6, 6, store, inbox);
    // Without a parent the item goes to the top level, next to the store.
    HTREEITEM second = tree.InsertItem(QStringLiteral("Second store"));
    HTREEITEM nested = tree.InsertItem(QStringLiteral("Nested"), 10, 10, inbox);

    EXPECT_EQ(tree.GetRootItem(), store);
    EXPECT_EQ(tree.GetNextSiblingItem(store), second);
    EXPECT_EQ(tree.GetNextSiblingItem(second), nullptr);
    QStringList order;
    for (HTREEITEM i = tree.GetChildItem(store); i; i = tree.GetNextSiblingItem(i))
        order << tree.GetItemText(i);
    EXPECT_EQ(order, (QStringList{"Drafts", "Inbox", "Outbox", "Sent"}));
    EXPECT_EQ(tree.GetPrevSiblingItem(inbox), drafts);
    EXPECT_EQ(tree.GetParentItem(nested), inbox);
    EXPECT_EQ(tree.GetParentItem(store), nullptr);
    EXPECT_EQ(tree.GetChildItem(sent), nullptr);
    // Items of all levels count: two stores, four folders and one nested folder.
    EXPECT_EQ(tree.GetCount(), 7);
    int image = -1, selected = -1;
    ASSERT_TRUE(tree.GetItemImage(outbox, image, selected));
    EXPECT_EQ(image, 6);
    EXPECT_EQ(selected, 6);

    // Item data as the folder fill uses it: each item's own handle.
    ASSERT_TRUE(tree.SetItemData(nested, reinterpret_cast<quintptr>(nested)));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(tree.GetItemData(nested)), nested);
    // An item whose data was never set reports 0.
    EXPECT_EQ(tree.GetItemData(inbox), 0u);
}

TEST(TreeCtrl, VisibleChainFollowsExpansionAndSelectionIsNotTheCurrentItem) {
    TreeCtrl tree;
    tree.resize(200, 300);
    HTREEITEM a = tree.InsertItem(QStringLiteral("A"));
    HTREEITEM a1 = tree.InsertItem(QStringLiteral("A1"), a);
    HTREEITEM b = tree.InsertItem(QStringLiteral("B"));
    tree.show();
    EXPECT_EQ(tree.GetFirstVisibleItem(), a);
    // A starts collapsed, so its child is skipped and the next visible item is B.
    EXPECT_EQ(tree.GetNextVisibleItem(a), b);
    tree.Expand(a, TVE_EXPAND);
    EXPECT_EQ(tree.GetNextVisibleItem(a), a1);
    // A is open at this point, so the toggle closes it.
    tree.Expand(a, TVE_TOGGLE);
    EXPECT_EQ(tree.GetNextVisibleItem(a), b);

    tree.setFocus();
    // NoUpdate moves Qt's current item without selecting it. GetSelectedItem must therefore look
    // at the selection and report none.
    tree.setCurrentItem(a, 0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
    // A is collapsed here; selecting its child has to open it, which is checked below.
    tree.SelectItem(a1);
    EXPECT_EQ(tree.GetSelectedItem(), a1);
    EXPECT_TRUE(a->isExpanded());
    tree.SelectItem(nullptr);
    EXPECT_EQ(tree.GetSelectedItem(), nullptr);
}

TEST(TreeCtrl, ImageListFromStripBitmapThenIcons) {
    ImageList list;
    ASSERT_TRUE(list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, 0));
    // Add returns the index of the first image it added. The strip fills 0 to 13, so the icons get
    // 14 and 15.
    EXPECT_EQ(list.Add(Resources::bitmap(249), RGB(255, 0, 255)), 0);
    EXPECT_EQ(list.GetImageCount(), 14);
    EXPECT_EQ(list.Add(Resources::icon(167)), 14);
    EXPECT_EQ(list.Add(Resources::icon(165)), 15);
    // The key colour is transparent in the images.
    const QImage cell = list.pixmap(3).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(qAlpha(cell.pixel(0, 0)), 0);
    // An index past the end gives a null icon instead of failing.
    EXPECT_TRUE(list.icon(99).isNull());

    ImageList byId;
    // Loading the strip by its id, 16 pixels per image, must yield the same 14 images. An unknown
    // id makes Create return false.
    EXPECT_TRUE(byId.Create(249, 16, 0, RGB(255, 0, 255)));
    EXPECT_EQ(byId.GetImageCount(), 14);
    EXPECT_FALSE(byId.Create(9999, 16, 0, RGB(255, 0, 255)));
}

TEST(CheckTree, ClickOnStateIconTogglesAtButtonDownAndZeroReplyUndoesIt) {
    struct Case {
        const char* name;
        unsigned startState;
        LRESULT reply;
        bool checkedAfter;
        unsigned stateAfter;
    };
    // State image 1 is an empty box, 2 a ticked one and 0 no box. In "unchecked vetoed" the item
    // goes from 1 to 2, the parent sees it ticked and replies 0, and the item returns to 1. With
    // start state 0 the click moves to 1, so the parent sees it unticked.
    const Case cases[] = {
        {"unchecked kept", 1, 1, true, 2},
        {"checked kept", 2, 1, false, 1},
        {"unchecked vetoed", 1, 0, false, 1},
        {"checked vetoed", 2, 0, true, 2},
        {"no box becomes unchecked", 0, 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckParent parent;
        parent.show();
        HTREEITEM item = parent.tree->InsertItem(QStringLiteral("Folder"));
        HTREEITEM other = parent.tree->InsertItem(QStringLiteral("Other"));
        // The macro shifts the index into the state image bits, so the mask limits the change to
        // those bits.
        parent.tree->SetItemState(item, INDEXTOSTATEIMAGEMASK(c.startState), TVIS_STATEIMAGEMASK);
        parent.reply = c.reply;
        // Press and release are separate to show that the message has arrived before the button is
        // let go. The checks after the release show that it does not toggle again.
        QTest::mousePress(parent.tree->viewport(), Qt::LeftButton, {},
                          parent.tree->stateIconRect(item).center());
        ASSERT_EQ(parent.seen.size(), 1u);
        EXPECT_EQ(parent.seen[0].item, item);
        EXPECT_EQ(parent.seen[0].checked, c.startState == 1);  // the parent sees the new state
        QTest::mouseRelease(parent.tree->viewport(), Qt::LeftButton, {},
                            parent.tree->stateIconRect(item).center());
        EXPECT_EQ(parent.tree->GetCheck(item), c.checkedAfter);
        EXPECT_EQ(parent.tree->GetItemState(item, TVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(c.stateAfter));
        EXPECT_EQ(parent.tree->GetSelectedItem(), nullptr);  // the click did not select
        EXPECT_FALSE(parent.tree->GetCheck(other));          // nothing else ticks
    }
}

TEST(CheckTree, ClickOnLabelSelectsWithoutToggling) {
    CheckParent parent;
    parent.show();
    HTREEITEM item = parent.tree->InsertItem(QStringLiteral("Folder"));
    const QRect row = parent.tree->visualItemRect(item);
    // Near the right end of the row, well away from the state icon on the left.
    QTest::mouseClick(parent.tree->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
    EXPECT_TRUE(parent.seen.empty());
    EXPECT_FALSE(parent.tree->GetCheck(item));
    EXPECT_EQ(parent.tree->GetSelectedItem(), item);
}

TEST(CheckTree, SpaceBarPostsTogglesAndWaitsUntilTheParentAnswers) {
    CheckParent parent;
    parent.show();
    HTREEITEM a = parent.tree->InsertItem(QStringLiteral("A"));
    HTREEITEM b = parent.tree->InsertItem(QStringLiteral("B"));

    // No selected item: nothing posted, still accepting.
    parent.tree->setFocus();
    QTest::keyClick(parent.tree, Qt::Key_Space);
    drainPosted();
    EXPECT_TRUE(parent.seen.empty());
    EXPECT_EQ(parent.tree->m_bCheckEnabled, 1);

    parent.tree->SelectItem(a);
    // The parent will not set the flag back, so the waiting state lasts beyond the delivery.
    parent.reenable = false;
    QTest::keyClick(parent.tree, Qt::Key_Space);
    EXPECT_TRUE(parent.tree->GetCheck(a));  // the control toggled it itself
    EXPECT_EQ(parent.tree->m_bCheckEnabled, 0);
    EXPECT_TRUE(parent.seen.empty());  // posted, not sent

    // While waiting, clicks neither toggle nor select, and keys do nothing.
    clickStateIcon(parent.tree, b);
    const QRect row = parent.tree->visualItemRect(b);
    QTest::mouseClick(parent.tree->viewport(), Qt::LeftButton, {}, QPoint(row.right() - 5, row.center().y()));
    QTest::keyClick(parent.tree, Qt::Key_Space);
    EXPECT_FALSE(parent.tree->GetCheck(b));
    EXPECT_EQ(parent.tree->GetSelectedItem(), a);
    EXPECT_TRUE(parent.tree->GetCheck(a));

    // Just one message comes out: the second space, pressed while the tree was waiting, posted
    // nothing.
    drainPosted();
    ASSERT_EQ(parent.seen.size(), 1u);
    EXPECT_EQ(parent.seen[0].item, a);
    EXPECT_TRUE(parent.seen[0].checked);

    // Ends the waiting by hand, as a page would once it is done.
    parent.tree->m_bCheckEnabled = 1;
    parent.reenable = true;
    clickStateIcon(parent.tree, b);
    EXPECT_TRUE(parent.tree->GetCheck(b));
    // No drainPosted is needed before this count, because a click sends its message directly.
    EXPECT_EQ(parent.seen.size(), 2u);
}

// With no parent window nobody would set the flag back to 1, so a tree that started waiting would
// ignore input for good.
TEST(CheckTree, WithoutAParentWindowSpaceStillTogglesAndStaysAccepting) {
    CheckTree tree;
    tree.show();
    HTREEITEM a = tree.InsertItem(QStringLiteral("A"));
    tree.SelectItem(a);
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_TRUE(tree.GetCheck(a));
    EXPECT_EQ(tree.m_bCheckEnabled, 1);
}
