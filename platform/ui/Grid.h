#pragma once

#include <QRecursiveMutex>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/com/Variant.h"

class QPainter;
class QTableView;

namespace platform::ui {

class GridTableModel;
class CBCGPGridCtrl;
class CBCGPGridRow;

constexpr unsigned BCGP_GRID_HEADER_MOVE_ITEMS = 0x1;

// One cell of a grid: a variant value, an options list (shown as an in-place combo when the
// cell is editable), and its own drawing. Any thread may read or write a cell of a grid; the
// grid's lock guards every value, and the view repaints on the GUI thread.
class CBCGPGridItem {
public:
    explicit CBCGPGridItem(const platform::com::Variant& value = {});
    virtual ~CBCGPGridItem();
    CBCGPGridItem(const CBCGPGridItem&) = delete;
    CBCGPGridItem& operator=(const CBCGPGridItem&) = delete;

    platform::com::Variant GetValue() const;
    virtual void SetValue(const platform::com::Variant& value, bool redraw = true);

    void AddOption(const QString& option, bool insert = true);
    void RemoveAllOptions();
    int GetOptionCount() const;
    QString GetOption(int index) const;
    QStringList options() const;

    void AllowEdit(bool allow = true);
    bool IsAllowEdit() const;
    // Whether the user changed the cell in place (the program's own writes leave it alone).
    bool IsChanged() const;
    void SetChanged(bool changed = true);
    void Enable(bool enable = true);
    bool IsEnabled() const;

    // The text the grid shows: the value as the system's standard conversion gives it
    // (dates as date-and-time text), "" for an empty or null value.
    virtual QString FormatItem() const;
    // Draws the value inside the cell rectangle; the default draws FormatItem left-aligned.
    virtual void OnDrawValue(QPainter& painter, const QRect& rect, const QPalette& palette) const;
    // The editor shown in place, or null for a cell that draws and edits nothing of its own.
    virtual QWidget* CreateInPlaceEditor(QWidget* parent) const;
    // Takes the editor's value back into the cell.
    virtual void OnEndEdit(QWidget* editor);

    // Has the cell repainted (from any thread).
    void Redraw() const;
    CBCGPGridRow* GetParentRow() const { return m_row; }

protected:
    // The grid's lock (or none for a cell not yet in a row).
    QRecursiveMutex* lock() const;

private:
    friend class CBCGPGridRow;
    CBCGPGridRow* m_row = nullptr;
    platform::com::Variant m_value;
    QStringList m_options;
    bool m_allowEdit = true;
    bool m_enabled = true;
    bool m_changed = false;
};

// A row of cells by index. Rows are made by the grid (CreateRow) and then added to it.
class CBCGPGridRow {
public:
    ~CBCGPGridRow();
    CBCGPGridRow(const CBCGPGridRow&) = delete;
    CBCGPGridRow& operator=(const CBCGPGridRow&) = delete;

    int GetItemCount() const;
    // Null for an index beyond the row's cells.
    CBCGPGridItem* GetItem(int index) const;
    // Puts item in place of cell index (the old cell is destroyed); false beyond the cells.
    bool ReplaceItem(int index, std::unique_ptr<CBCGPGridItem> item, bool redraw = true);
    // The row's position in its grid, -1 before it was added.
    int GetRowId() const;
    CBCGPGridCtrl* GetOwnerList() const { return m_grid; }
    void Redraw() const;

private:
    friend class CBCGPGridCtrl;
    friend class CBCGPGridItem;
    explicit CBCGPGridRow(CBCGPGridCtrl* grid, int cells);
    CBCGPGridCtrl* m_grid;
    std::vector<std::unique_ptr<CBCGPGridItem>> m_items;
};

// The kit's grid: a header of columns, rows of cells, a current row. Created and shown on the
// GUI thread; its rows and cells may be added and written from a worker thread.
class CBCGPGridCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CBCGPGridCtrl(QWidget* parent = nullptr);
    ~CBCGPGridCtrl() override;

    // GUI thread only: the header. A column of width 0 is hidden.
    int InsertColumn(int position, const QString& heading, int width);
    int GetColumnCount() const;
    QString GetColumnName(int column) const;
    int GetColumnWidth(int column) const;
    // Shows or hides the column header. Of the header flags only moving is offered: with
    // BCGP_GRID_HEADER_MOVE_ITEMS the user may drag a column to another place; columns are
    // never sorted or hidden by the user.
    void EnableHeader(bool enable = true, unsigned flags = 1);
    // Removes every column (the rows keep their cells).
    void DeleteAllColumns();
    // The column shown at a place, after the user's moves.
    int GetColumnAtPosition(int position) const;

    // Any thread.
    std::unique_ptr<CBCGPGridRow> CreateRow(int cells);
    // Appends the row; its index.
    int AddRow(std::unique_ptr<CBCGPGridRow> row, bool redraw = true);
    // Inserts the row at position (clamped); its index.
    int InsertRowAt(int position, std::unique_ptr<CBCGPGridRow> row, bool redraw = true);
    int GetRowCount() const;
    // Null out of range.
    CBCGPGridRow* GetRow(int index) const;
    // GUI thread only, as the windows do it.
    bool RemoveRow(int index, bool redraw = true);
    // Any thread.
    void RemoveAll();
    // Swaps the positions of two rows.
    bool SwapRows(int a, int b);
    void AdjustLayout();

    // The current row (null when none); GUI thread.
    CBCGPGridRow* GetCurSel() const;
    void SetCurSel(CBCGPGridRow* row);

    QRecursiveMutex& mutex() const { return m_mutex; }
    QTableView* view() const { return m_view; }

    // Asks for a repaint; coalesced, and always carried out on the GUI thread.
    void scheduleRefresh();

Q_SIGNALS:
    // A cell was edited in place by the user (row, column).
    void itemChanged(int row, int column);
    void currentRowChanged(int row);

private:
    friend class CBCGPGridRow;
    friend class CBCGPGridItem;
    friend class GridTableModel;
    void refreshNow();

    mutable QRecursiveMutex m_mutex;
    std::vector<std::unique_ptr<CBCGPGridRow>> m_rows;
    QStringList m_columns;
    std::vector<int> m_widths;
    QTableView* m_view = nullptr;
    GridTableModel* m_model = nullptr;
    std::atomic<bool> m_refreshPending{false};
};

// What a grid tells the window it sits in (wParam the grid's id, lParam a BCGPGRID_ITEM_INFO):
// a cell the user edited in place, and a new current row (pItem null, nCol -1).
constexpr unsigned BCGM_GRID_ITEM_CHANGED = 0xC201;
constexpr unsigned BCGM_GRID_SEL_CHANGED = 0xC202;
struct BCGPGRID_ITEM_INFO {
    CBCGPGridItem* pItem = nullptr;
    int nRow = -1;
    int nCol = -1;
};

// Stores the integer as a 32-bit integer value in the cell and redraws it; null is ignored.
void SetGridItemInt(CBCGPGridItem* item, int value);

// A percentage cell: an integer 0 to 100, drawn as "%d%%" followed by a bar; not editable.
class CProgressItem : public CBCGPGridItem {
public:
    CProgressItem();
    int maximum() const { return 100; }
    QString FormatItem() const override;
    void OnDrawValue(QPainter& painter, const QRect& rect, const QPalette& palette) const override;
    QWidget* CreateInPlaceEditor(QWidget* parent) const override;
};

}  // namespace platform::ui
