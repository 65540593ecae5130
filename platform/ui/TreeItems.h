// A tree as code that only fills it sees one: item handles and the two calls that add an item
// and give it its data, with no window in sight. The kit's tree control is one; the session
// library fills the store and folder tree through it.
#pragma once

#include <QString>
#include <QtGlobal>

class QTreeWidgetItem;

namespace platform::ui {

// Opaque item handles; null is "no item".
using HTREEITEM = QTreeWidgetItem*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(-0x0FFFF);
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);

class TreeItems {
public:
    // Adds an item with its normal and selected image below `parent` (TVI_ROOT: the top level),
    // after `after` (TVI_FIRST, TVI_LAST or a sibling); null when it cannot be added.
    virtual HTREEITEM InsertItem(const QString& text, int image, int selectedImage,
                                 HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST) = 0;
    virtual bool SetItemData(HTREEITEM item, quintptr data) = 0;

protected:
    ~TreeItems() = default;
};

}  // namespace platform::ui
