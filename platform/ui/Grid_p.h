/*
 * Puts Qt's model/view classes in front of a CBCGPGridCtrl. A view asks the model for counts,
 * values and flags, and the delegate paints cells and edits them through the same grid and model.
 * The model holds its own row and column counts, because Qt requires a change of size to be
 * announced to the views.
 */
#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>

#include "platform/ui/Grid.h"

namespace platform::ui {

// The view's side of a grid: row counts are brought in step on the GUI thread only, values are
// read live under the grid's lock.
class GridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit GridTableModel(CBCGPGridCtrl* grid);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    void sync();
    void columnsReset();
    void rowRemoved(int index);
    CBCGPGridItem* itemAt(const QModelIndex& index) const;

private:
    CBCGPGridCtrl* m_grid;
    int m_shownRows = 0;
    int m_shownColumns = 0;
};

class GridItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit GridItemDelegate(CBCGPGridCtrl* grid, GridTableModel* model);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // Qt calls this first, then setEditorData to fill the editor, and setModelData when the edit
    // is committed.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    CBCGPGridCtrl* m_grid;
    GridTableModel* m_model;
};

}  // namespace platform::ui
