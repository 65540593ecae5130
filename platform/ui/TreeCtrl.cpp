/*
 * Offers the calls of the Windows tree control on top of QTreeWidget, with the Qt items themselves
 * as handles. Caller data, image numbers and the check state are kept in column 0 of each item.
 * The check state is seen from outside as a state image: 0 for no box, 1 for unchecked, 2 for
 * checked. CheckTree adds the parent window to each toggle: after a mouse click it can refuse the
 * change by its reply, while the space key posts a notice and blocks further input through
 * m_bCheckEnabled.
 */
#include "platform/ui/TreeCtrl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace platform::ui {

namespace {
// Numbers above Qt::UserRole are free for the application, so these cannot clash with Qt's own
// roles.
constexpr int kDataRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;
constexpr int kSelectedImageRole = Qt::UserRole + 3;
}  // namespace

TreeCtrl::TreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row and use that height for all of them, so no item may need a
    // taller row.
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    header()->setStretchLastSection(true);
}

// Takes effect for items inserted from now on; items already in the tree do not gain or lose a
// box.
void TreeCtrl::SetCheckBoxes(bool on) { m_checkBoxes = on; }

HTREEITEM TreeCtrl::InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent,
                               HTREEITEM after) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    // The user-checkable flag is left out, so Qt does not flip the box itself and each toggle goes
    // through toggleState.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (m_checkBoxes) item->setData(0, Qt::CheckStateRole, Qt::Unchecked);
    // The TVI_ values are markers, not items, so they are compared before any handle is
    // dereferenced.
    const bool top = parent == TVI_ROOT || parent == nullptr;
    const int count = top ? topLevelItemCount() : parent->childCount();
    int index = count;
    if (after == TVI_FIRST)
        index = 0;
    else if (after != TVI_LAST && after != nullptr) {
        const int pos = top ? indexOfTopLevelItem(after) : parent->indexOfChild(after);
        // Goes right behind the given sibling: position 0 gives index 1. An item that is not among
        // these siblings gives -1, and the new one is added at the end.
        if (pos >= 0) index = pos + 1;
    }
    if (top)
        insertTopLevelItem(index, item);
    else
        parent->insertChild(index, item);
    applyImages(item);
    return item;
}

HTREEITEM TreeCtrl::InsertItem(const QString& text, HTREEITEM parent, HTREEITEM after) {
    return InsertItem(text, 0, 0, parent, after);
}

bool TreeCtrl::DeleteItem(HTREEITEM item) {
    if (!item) return false;
    // Qt takes the item out of the tree and deletes its children with it, so handles to any of
    // them are dead afterwards.
    delete item;
    return true;
}

bool TreeCtrl::DeleteAllItems() {
    clear();
    return true;
}

bool TreeCtrl::SetItemData(HTREEITEM item, quintptr data) {
    if (!item) return false;
    // Only the number is stored. If it is a pointer, what it points to still belongs to the
    // caller.
    item->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return true;
}

quintptr TreeCtrl::GetItemData(HTREEITEM item) const {
    // An item whose data was never set also gives 0.
    return item ? item->data(0, kDataRole).value<quintptr>() : 0;
}

QString TreeCtrl::GetItemText(HTREEITEM item) const { return item ? item->text(0) : QString(); }

bool TreeCtrl::SetItemText(HTREEITEM item, const QString& text) {
    if (!item) return false;
    item->setText(0, text);
    return true;
}

bool TreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
    if (!item) return false;
    image = item->data(0, kImageRole).toInt();
    selectedImage = item->data(0, kSelectedImageRole).toInt();
    return true;
}

bool TreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
    if (!item) return false;
    item->setData(0, kImageRole, image);
    item->setData(0, kSelectedImageRole, selectedImage);
    applyImages(item);
    return true;
}

// Needs a non-null item; the callers check that first.
int TreeCtrl::stateImage(HTREEITEM item) const {
    const QVariant v = item->data(0, Qt::CheckStateRole);
    if (!v.isValid()) return 0;
    return v.toInt() == Qt::Checked ? 2 : 1;
}

unsigned TreeCtrl::GetItemState(HTREEITEM item, unsigned mask) const {
    if (!item) return 0;
    // The state image sits from bit 12 up: a checked, selected and expanded item gives 0x2000 |
    // 0x2 | 0x20 = 0x2022 before the mask.
    unsigned state = INDEXTOSTATEIMAGEMASK(unsigned(stateImage(item)));
    if (item->isSelected()) state |= 0x2;   // TVIS_SELECTED
    if (item->isExpanded()) state |= 0x20;  // TVIS_EXPANDED
    return state & mask;
}

bool TreeCtrl::SetItemState(HTREEITEM item, unsigned state, unsigned mask) {
    if (!item) return false;
    // Only the check box is changed here; selection and expansion have SelectItem and Expand.
    if (mask & TVIS_STATEIMAGEMASK) {
        switch ((state & TVIS_STATEIMAGEMASK) >> 12) {
            case 0:
                // An invalid value removes the box altogether, which stateImage then reports as 0.
                item->setData(0, Qt::CheckStateRole, QVariant());
                break;
            case 1:
                item->setData(0, Qt::CheckStateRole, Qt::Unchecked);
                break;
            default:
                item->setData(0, Qt::CheckStateRole, Qt::Checked);
                break;
        }
    }
    return true;
}

bool TreeCtrl::GetCheck(HTREEITEM item) const { return item && stateImage(item) == 2; }

bool TreeCtrl::SetCheck(HTREEITEM item, bool check) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
}

void TreeCtrl::toggleState(HTREEITEM item) {
    // Only 1 turns into 2. An item without a box therefore gets an unchecked one.
    SetItemState(item, INDEXTOSTATEIMAGEMASK(stateImage(item) == 1 ? 2 : 1), TVIS_STATEIMAGEMASK);
}

HTREEITEM TreeCtrl::GetRootItem() const { return topLevelItemCount() ? topLevelItem(0) : nullptr; }

HTREEITEM TreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
    if (!item) return nullptr;
    // parent() is null for a top-level item, so its siblings have to come from the tree itself.
    if (QTreeWidgetItem* p = item->parent()) {
        const int i = p->indexOfChild(item);
        return i + 1 < p->childCount() ? p->child(i + 1) : nullptr;
    }
    const int i = indexOfTopLevelItem(item);
    // An item of another tree has index -1; without the first test, -1 + 1 would return the first
    // item.
    return i >= 0 && i + 1 < topLevelItemCount() ? topLevelItem(i + 1) : nullptr;
}

HTREEITEM TreeCtrl::GetPrevSiblingItem(HTREEITEM item) const {
    if (!item) return nullptr;
    if (QTreeWidgetItem* p = item->parent()) {
        const int i = p->indexOfChild(item);
        return i > 0 ? p->child(i - 1) : nullptr;
    }
    const int i = indexOfTopLevelItem(item);
    return i > 0 ? topLevelItem(i - 1) : nullptr;
}

HTREEITEM TreeCtrl::GetChildItem(HTREEITEM item) const {
    // Null means the root here, unlike in the sibling and parent calls, where it gives null back.
    if (item == nullptr || item == TVI_ROOT) return GetRootItem();
    return item->childCount() ? item->child(0) : nullptr;
}

HTREEITEM TreeCtrl::GetParentItem(HTREEITEM item) const { return item ? item->parent() : nullptr; }

HTREEITEM TreeCtrl::GetFirstVisibleItem() const {
    // Probes a point just inside the top left corner of the viewport, which gives the topmost row
    // on screen even when scrolled.
    if (QTreeWidgetItem* top = itemAt(QPoint(1, 1))) return top;
    return GetRootItem();
}

HTREEITEM TreeCtrl::GetNextVisibleItem(HTREEITEM item) const { return item ? itemBelow(item) : nullptr; }

HTREEITEM TreeCtrl::GetSelectedItem() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : items.front();
}

bool TreeCtrl::ItemHasChildren(HTREEITEM item) const { return item && item->childCount() > 0; }

int TreeCtrl::GetCount() const {
    int n = 0;
    // Walks every level, so children of collapsed items count too. The iterator wants a non-const
    // tree, but nothing is changed.
    for (QTreeWidgetItemIterator it(const_cast<TreeCtrl*>(this)); *it; ++it) ++n;
    return n;
}

bool TreeCtrl::Expand(HTREEITEM item, unsigned code) {
    if (!item) return false;
    // The low two bits hold the action and other bits are ignored; an action of 0 is refused.
    switch (code & 0x3) {
        case TVE_COLLAPSE:
            item->setExpanded(false);
            break;
        case TVE_EXPAND:
            item->setExpanded(true);
            break;
        case TVE_TOGGLE:
            item->setExpanded(!item->isExpanded());
            break;
        default:
            return false;
    }
    return true;
}

bool TreeCtrl::SelectItem(HTREEITEM item) {
    if (!item) {
        clearSelection();
        return true;
    }
    // A row inside a collapsed branch cannot be scrolled to, so all ancestors are opened first.
    for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
    setCurrentItem(item);
    item->setSelected(true);
    scrollToItem(item);
    return true;
}

void TreeCtrl::SetImageList(ImageList* list, unsigned) {
    // The list is not copied: later inserts and image changes read it again, so it must stay alive
    // while set. One list serves whatever kind is asked for.
    m_images = list;
    if (list) setIconSize(list->imageSize());
    for (QTreeWidgetItemIterator it(this); *it; ++it) applyImages(*it);
}

ImageList* TreeCtrl::GetImageList(unsigned) const { return m_images; }

void TreeCtrl::applyImages(HTREEITEM item) const {
    if (!m_images) return;
    QIcon icon;
    const QPixmap normal = m_images->pixmap(item->data(0, kImageRole).toInt());
    const QPixmap selected = m_images->pixmap(item->data(0, kSelectedImageRole).toInt());
    if (!normal.isNull()) icon.addPixmap(normal, QIcon::Normal);
    // Qt uses this picture while the row is selected; without it, it would derive one from the
    // normal picture.
    if (!selected.isNull()) icon.addPixmap(selected, QIcon::Selected);
    item->setIcon(0, icon);
}

QRect TreeCtrl::stateIconRect(HTREEITEM item) const {
    if (!item) return {};
    QStyleOptionViewItem option;
    const_cast<TreeCtrl*>(this)->initViewItemOption(&option);
    const QModelIndex index = indexFromItem(item);
    option.rect = visualRect(index);
    // Describes the row to the style with a box, so that the style works out where the box goes.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    // An icon can affect the layout of the row, so it is announced only when there is one.
    if (!item->icon(0).isNull()) option.features |= QStyleOptionViewItem::HasDecoration;
    option.text = item->text(0);
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

HTREEITEM TreeCtrl::HitTest(QPoint point, unsigned* flags) const {
    QTreeWidgetItem* item = itemAt(point);
    unsigned where = TVHT_NOWHERE;
    if (item) {
        const QRect row = visualRect(indexFromItem(item));
        // Tested first because the box lies within the row and would otherwise be reported as
        // label. The row rectangle starts after the indent, so points left of it are in the
        // indent.
        if (m_checkBoxes && stateIconRect(item).contains(point))
            where = TVHT_ONITEMSTATEICON;
        else if (point.x() < row.left())
            where = TVHT_ONITEMINDENT;
        else
            where = TVHT_ONITEMLABEL;
    } else if (point.x() < viewport()->width()) {
        where = TVHT_NOWHERE;
    }
    if (flags) *flags = where;
    return item;
}

void TreeCtrl::mousePressEvent(QMouseEvent* event) {
    unsigned flags = 0;
    HTREEITEM item = HitTest(event->position().toPoint(), &flags);
    if (event->button() == Qt::LeftButton && item && flags == TVHT_ONITEMSTATEICON) {
        toggleState(item);
        // Returning here leaves the selection as it was: a click on the box only toggles.
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void TreeCtrl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && m_checkBoxes) {
        // Space is used up in a tree with check boxes even when nothing is selected.
        if (HTREEITEM item = GetSelectedItem()) toggleState(item);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

CheckTree::CheckTree(QWidget* parent) : TreeCtrl(parent) { SetCheckBoxes(true); }

void CheckTree::mousePressEvent(QMouseEvent* event) {
    // While input is blocked the press is dropped entirely, so the selection cannot change either.
    if (!m_bCheckEnabled) return;
    unsigned flags = 0;
    HTREEITEM item = HitTest(event->position().toPoint(), &flags);
    if (event->button() != Qt::LeftButton || !item || flags != TVHT_ONITEMSTATEICON) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // Toggled before the parent is asked, so GetCheck already gives the new state inside its
    // handler. A reply of 0 toggles back: 1 to 2, then 2 to 1. The item is used after the reply,
    // so the handler must not delete it.
    toggleState(item);
    MessageTarget* parent = parentTarget(this);
    if (SendMessage(parent, WM_APP_TREE_CHECK_CHANGED, 0, reinterpret_cast<LPARAM>(item)) == 0)
        toggleState(item);
}

void CheckTree::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_bCheckEnabled) return;
    QTreeWidget::mouseReleaseEvent(event);
}

void CheckTree::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!m_bCheckEnabled) return;
    unsigned flags = 0;
    HitTest(event->position().toPoint(), &flags);
    if (flags == TVHT_ONITEMSTATEICON) return;  // the toggle happened at button-down already
    QTreeWidget::mouseDoubleClickEvent(event);
}

void CheckTree::keyPressEvent(QKeyEvent* event) {
    if (!m_bCheckEnabled) return;
    if (event->key() == Qt::Key_Space) {
        HTREEITEM item = GetSelectedItem();
        if (!item) return;
        // Blocked before posting, so no second toggle can come in while the notice waits. After a
        // successful post the flag stays 0 and must be set again before the tree takes input; a
        // failed post lifts the block at once.
        m_bCheckEnabled = 0;
        if (!PostMessage(parentTarget(this), WM_APP_TREE_CHECK_CHANGED, 0, reinterpret_cast<LPARAM>(item)))
            m_bCheckEnabled = 1;
        // Posting does not wait for the handler, so the box has its new state by the time the
        // parent's message loop gets to the notice.
        toggleState(item);
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

}  // namespace platform::ui
