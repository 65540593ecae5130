#pragma once

#include <QTreeWidget>

#include "platform/ui/ImageList.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TreeItems.h"

namespace platform::ui {

constexpr unsigned TVE_COLLAPSE = 0x1;
constexpr unsigned TVE_EXPAND = 0x2;
constexpr unsigned TVE_TOGGLE = 0x3;
constexpr unsigned TVSIL_NORMAL = 0;
constexpr unsigned TVIS_STATEIMAGEMASK = 0xF000;
constexpr unsigned INDEXTOSTATEIMAGEMASK(unsigned i) { return i << 12; }
constexpr unsigned TVHT_NOWHERE = 0x1;
constexpr unsigned TVHT_ONITEMICON = 0x2;
constexpr unsigned TVHT_ONITEMLABEL = 0x4;
constexpr unsigned TVHT_ONITEMINDENT = 0x8;
constexpr unsigned TVHT_ONITEMBUTTON = 0x10;
constexpr unsigned TVHT_ONITEMRIGHT = 0x20;
constexpr unsigned TVHT_ONITEMSTATEICON = 0x40;
constexpr unsigned TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
constexpr int VK_SPACE = 0x20;

// The common tree control: items with a text, a data value, a normal and a selected image
// from an image list, and with check boxes a state image (0 no box, 1 unchecked, 2 checked).
// "Selected" means Qt's selection, not its current item, which Qt moves by itself on focus.
class TreeCtrl : public QTreeWidget, public TreeItems {
    Q_OBJECT
public:
    explicit TreeCtrl(QWidget* parent = nullptr);

    // TVS_CHECKBOXES: items get state image 1 when inserted, and the state icon toggles.
    void SetCheckBoxes(bool on);
    bool HasCheckBoxes() const { return m_checkBoxes; }

    HTREEITEM InsertItem(const QString& text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST) override;
    HTREEITEM InsertItem(const QString& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    bool DeleteItem(HTREEITEM item);
    bool DeleteAllItems();

    bool SetItemData(HTREEITEM item, quintptr data) override;
    quintptr GetItemData(HTREEITEM item) const;
    QString GetItemText(HTREEITEM item) const;
    bool SetItemText(HTREEITEM item, const QString& text);
    bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    bool SetItemImage(HTREEITEM item, int image, int selectedImage);

    unsigned GetItemState(HTREEITEM item, unsigned mask) const;
    bool SetItemState(HTREEITEM item, unsigned state, unsigned mask);
    bool GetCheck(HTREEITEM item) const;  // true for state image 2
    bool SetCheck(HTREEITEM item, bool check = true);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetFirstVisibleItem() const;
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    bool ItemHasChildren(HTREEITEM item) const;
    int GetCount() const;

    bool Expand(HTREEITEM item, unsigned code);
    // Selects the item and makes it current; null clears the selection.
    bool SelectItem(HTREEITEM item);

    void SetImageList(ImageList* list, unsigned which = TVSIL_NORMAL);
    ImageList* GetImageList(unsigned which = TVSIL_NORMAL) const;

    // The item under a client point (of the viewport) and where on it (TVHT_*).
    HTREEITEM HitTest(QPoint point, unsigned* flags = nullptr) const;
    // Where an item's state icon is drawn, in viewport coordinates.
    QRect stateIconRect(HTREEITEM item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // The control's own toggle of a state icon: 1 -> 2, anything else -> 1.
    void toggleState(HTREEITEM item);

private:
    void applyImages(HTREEITEM item) const;
    int stateImage(HTREEITEM item) const;

    bool m_checkBoxes = false;
    ImageList* m_images = nullptr;
};

// The message a check-box tree sends (click) or posts (space bar) to its parent window when an
// item's check box changed: wParam 0, lParam the item. A zero reply to the sent one undoes it.
constexpr unsigned WM_APP_TREE_CHECK_CHANGED = WM_USER + 1;

// A tree with two-state check boxes that tells its parent of every change: a click on a state
// icon toggles at button-down, sends the message and is undone when the reply is 0; the space
// bar posts it and waits (ignoring mouse and keys) until the parent sets m_bCheckEnabled to 1.
// Ticking an item ticks nothing else.
class CheckTree : public TreeCtrl {
    Q_OBJECT
public:
    explicit CheckTree(QWidget* parent = nullptr);

    int m_bCheckEnabled = 1;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform::ui
