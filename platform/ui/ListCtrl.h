#pragma once

#include <QTreeWidget>

#include "platform/ui/Kit.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

constexpr int LVCFMT_LEFT = 0;
constexpr int LVCFMT_RIGHT = 1;
constexpr int LVCFMT_CENTER = 2;
constexpr unsigned LVS_EX_CHECKBOXES = 0x4;
constexpr unsigned LVS_EX_FULLROWSELECT = 0x20;
constexpr unsigned LVS_EX_GRIDLINES = 0x1;
constexpr unsigned LVIS_FOCUSED = 0x1;
constexpr unsigned LVIS_SELECTED = 0x2;
constexpr unsigned LVIS_STATEIMAGEMASK = 0xF000;
constexpr unsigned LVIF_STATE = 0x8;
constexpr unsigned LVNI_ALL = 0x0;
constexpr unsigned LVNI_SELECTED = 0x2;
constexpr int HDN_ITEMCHANGINGW = -320;
constexpr int HDN_ITEMCHANGINGA = -300;
constexpr int HDN_ITEMCLICKW = -322;
constexpr int NM_RELEASEDCAPTURE = -16;
constexpr int TTN_NEEDTEXTW = -530;

// LVN_ITEMCHANGED's record: which item, its old and new state.
struct NMLISTVIEW {
    NMHDR hdr;
    int iItem = -1;
    int iSubItem = 0;
    unsigned uNewState = 0;
    unsigned uOldState = 0;
    unsigned uChanged = 0;
    LPARAM lParam = 0;
};

// The header notification the list filters (HDN_ITEMCHANGING): the column and the width it
// would get.
struct NMHEADER {
    NMHDR hdr;
    int iItem = -1;
    int cxy = 0;
};

// The kit's report list: columns with pixel widths (a 0-px column is hidden), rows of texts
// with a data value, optional check boxes, and the selection mark kept as the common list view
// keeps it (distinct from selection and focus). LVN_ITEMCHANGED for every change of an item's
// selection or check, the program's own included.
class ListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit ListCtrl(QWidget* parent = nullptr);

    int InsertColumn(int column, const QString& heading, int format = LVCFMT_LEFT, int width = -1);
    int GetColumnWidth(int column) const;
    bool SetColumnWidth(int column, int width);
    int columnCount() const { return QTreeWidget::columnCount(); }

    void SetExtendedStyle(unsigned style);
    unsigned GetExtendedStyle() const { return m_exStyle; }
    void SetSingleSelection(bool single);

    int InsertItem(int index, const QString& text);
    bool SetItemText(int index, int column, const QString& text);
    QString GetItemText(int index, int column) const;
    bool DeleteItem(int index);
    bool DeleteAllItems();
    int GetItemCount() const { return topLevelItemCount(); }
    bool SetItemData(int index, quintptr data);
    quintptr GetItemData(int index) const;

    bool GetCheck(int index) const;
    bool SetCheck(int index, bool check = true);

    unsigned GetItemState(int index, unsigned mask) const;
    bool SetItemState(int index, unsigned state, unsigned mask);
    int GetNextItem(int start, unsigned flags) const;
    int GetSelectedCount() const;
    int GetSelectionMark() const { return m_mark; }
    int SetSelectionMark(int index);
    bool EnsureVisible(int index, bool partialOk = false);

    // The kit's per-cell background query; the default is the palette's base colour.
    virtual QColor OnGetCellBkColor(int row, int column) const;

protected:
    // Notifications from the list's own header and tool tips, as the list view passes them on:
    // HDN_ITEMCHANGINGW with the column and new width before a width changes (a nonzero result
    // refuses it) and HDN_ITEMCLICKW on a header click. The default refuses nothing and swallows
    // nothing (result 0, *handled false).
    virtual LRESULT OnChildNotify(NMHDR* header, bool* handled);

    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QTreeWidgetItem* row(int index) const;
    void itemChanged(int index, unsigned oldState, unsigned newState);
    void sectionResized(int column, int oldWidth, int newWidth);
    unsigned stateOf(QTreeWidgetItem* item) const;

    unsigned m_exStyle = 0;
    int m_mark = -1;
    int m_resizing = 0;
    QVector<unsigned> m_lastStates;
    friend class ListCellDelegate;
};

}  // namespace platform::ui
