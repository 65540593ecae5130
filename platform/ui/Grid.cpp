/*
 * Implements a grid whose cells own their values, formatting, drawing and editors, shown through a
 * Qt table view. Rows and cells live in the grid under one recursive mutex; the table model keeps
 * its own count of rows and columns it has announced to the view. A change goes into the grid's
 * data under the lock, then scheduleRefresh has the model's sync() bring the view level, at once
 * on the GUI thread and queued from others. Painting and editing go from the delegate to the cell
 * under the index, and user edits and row changes are reported by signal and by message to the
 * parent window.
 */
#include "platform/ui/Grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

#include "platform/ui/Grid_p.h"
#include "platform/ui/Messages.h"

namespace platform::ui {

using platform::com::Variant;
using platform::com::VarType;

namespace {
// Widgets and item models may be touched only on the application object's thread, so this decides
// between a direct and a queued refresh.
bool onGuiThread() { return QThread::currentThread() == qApp->thread(); }
}  // namespace

// ---- cell

CBCGPGridItem::CBCGPGridItem(const Variant& value) : m_value(value) {}

CBCGPGridItem::~CBCGPGridItem() = default;

// Null for a cell outside a row or a row without a grid; QMutexLocker accepts null and then locks
// nothing, so such a cell works unguarded. A cell shares the mutex of its whole grid.
QRecursiveMutex* CBCGPGridItem::lock() const {
    return m_row && m_row->m_grid ? &m_row->m_grid->m_mutex : nullptr;
}

Variant CBCGPGridItem::GetValue() const {
    QMutexLocker guard(lock());
    return m_value;
}

// The inner block ends the lock before Redraw, because on the GUI thread Redraw runs the model's
// sync at once and with it whatever the view does on dataChanged.
void CBCGPGridItem::SetValue(const Variant& value, bool redraw) {
    {
        QMutexLocker guard(lock());
        m_value = value;
    }
    if (redraw) Redraw();
}

void CBCGPGridItem::AddOption(const QString& option, bool) {
    QMutexLocker guard(lock());
    m_options << option;
}

void CBCGPGridItem::RemoveAllOptions() {
    QMutexLocker guard(lock());
    m_options.clear();
}

int CBCGPGridItem::GetOptionCount() const {
    QMutexLocker guard(lock());
    return int(m_options.size());
}

// An index outside the list gives an empty string, the same result as an option that is itself
// empty.
QString CBCGPGridItem::GetOption(int index) const {
    QMutexLocker guard(lock());
    return index >= 0 && index < m_options.size() ? m_options[index] : QString();
}

QStringList CBCGPGridItem::options() const {
    QMutexLocker guard(lock());
    return m_options;
}

void CBCGPGridItem::AllowEdit(bool allow) {
    QMutexLocker guard(lock());
    m_allowEdit = allow;
}

bool CBCGPGridItem::IsAllowEdit() const {
    QMutexLocker guard(lock());
    return m_allowEdit;
}

bool CBCGPGridItem::IsChanged() const {
    QMutexLocker guard(lock());
    return m_changed;
}

void CBCGPGridItem::SetChanged(bool changed) {
    QMutexLocker guard(lock());
    m_changed = changed;
}

void CBCGPGridItem::Enable(bool enable) {
    QMutexLocker guard(lock());
    m_enabled = enable;
}

bool CBCGPGridItem::IsEnabled() const {
    QMutexLocker guard(lock());
    return m_enabled;
}

// Works on a copy of the value, so the lock is not held by this method during conversion. A value
// that cannot be converted to a string shows as empty text, just like an empty or null one.
QString CBCGPGridItem::FormatItem() const {
    const Variant v = GetValue();
    if (v.isEmpty() || v.isNull()) return {};
    if (v.type() == VarType::Date) {
        const QDateTime when = v.toDate().toDateTime();
        return QLocale::system().toString(when, QLocale::ShortFormat);
    }
    const auto text = v.changeType(VarType::BStr);
    return text ? text->rawString() : QString();
}

void CBCGPGridItem::OnDrawValue(QPainter& painter, const QRect& rect, const QPalette&) const {
    // Leaves 3 pixels free on each side: a cell 100 wide has 94 for its text, and longer text ends
    // in an ellipsis.
    const QRect inner = rect.adjusted(3, 0, -3, 0);
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     painter.fontMetrics().elidedText(FormatItem(), Qt::ElideRight, inner.width()));
}

// Fills the editor with the current value itself, since the delegate's setEditorData does nothing.
// A cell with options gets a drop-down of them, one without gets a line edit.
QWidget* CBCGPGridItem::CreateInPlaceEditor(QWidget* parent) const {
    if (!IsAllowEdit() || !IsEnabled()) return nullptr;
    const QStringList list = options();
    if (!list.isEmpty()) {
        auto* combo = new QComboBox(parent);
        combo->addItems(list);
        // indexOf gives -1 when the shown text is not among the options; qMax turns that into 0,
        // so the first option is preselected.
        combo->setCurrentIndex(qMax(0, int(list.indexOf(FormatItem()))));
        return combo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setText(FormatItem());
    return edit;
}

// The new value is stored as a string, whatever type the cell held before. A subclass that makes
// another kind of editor must override this too, as other widgets are ignored here.
void CBCGPGridItem::OnEndEdit(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor))
        SetValue(Variant::fromString(combo->currentText()));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        SetValue(Variant::fromString(edit->text()));
}

void CBCGPGridItem::Redraw() const {
    if (m_row && m_row->m_grid) m_row->m_grid->scheduleRefresh();
}

// ---- row

CBCGPGridRow::CBCGPGridRow(CBCGPGridCtrl* grid, int cells) : m_grid(grid) {
    for (int i = 0; i < cells; ++i) {
        m_items.push_back(std::make_unique<CBCGPGridItem>());
        // The back pointer leads the cell to the grid's lock and to Redraw; without it the cell
        // would be unguarded and never repainted.
        m_items.back()->m_row = this;
    }
}

CBCGPGridRow::~CBCGPGridRow() = default;

int CBCGPGridRow::GetItemCount() const {
    QMutexLocker guard(m_grid ? &m_grid->m_mutex : nullptr);
    return int(m_items.size());
}

CBCGPGridItem* CBCGPGridRow::GetItem(int index) const {
    QMutexLocker guard(m_grid ? &m_grid->m_mutex : nullptr);
    return index >= 0 && index < int(m_items.size()) ? m_items[index].get() : nullptr;
}

// The old cell is destroyed under the lock, so pointers to it taken earlier are dead afterwards.
// The row owns the new cell; if the index is out of range, the passed cell is destroyed with the
// parameter.
bool CBCGPGridRow::ReplaceItem(int index, std::unique_ptr<CBCGPGridItem> item, bool redraw) {
    if (!item) return false;
    {
        QMutexLocker guard(m_grid ? &m_grid->m_mutex : nullptr);
        if (index < 0 || index >= int(m_items.size())) return false;
        item->m_row = this;
        m_items[index] = std::move(item);
    }
    if (redraw) Redraw();
    return true;
}

// Searches the grid for this row, so the cost grows with the row count. The result is a position,
// not a lasting identity: inserting, removing or swapping rows changes it. A row from CreateRow
// already has a grid but gives -1 until it is inserted.
int CBCGPGridRow::GetRowId() const {
    if (!m_grid) return -1;
    QMutexLocker guard(&m_grid->m_mutex);
    for (std::size_t i = 0; i < m_grid->m_rows.size(); ++i)
        if (m_grid->m_rows[i].get() == this) return int(i);
    return -1;
}

void CBCGPGridRow::Redraw() const {
    if (m_grid) m_grid->scheduleRefresh();
}

// ---- grid

CBCGPGridCtrl::CBCGPGridCtrl(QWidget* parent) : QWidget(parent) {
    m_view = new QTableView(this);
    m_model = new GridTableModel(this);
    m_view->setModel(m_model);
    // The delegate hands painting and editing to the cell objects; the view's default one would
    // know only the model's text.
    m_view->setItemDelegate(new GridItemDelegate(this, m_model));
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->horizontalHeader()->setSectionsClickable(false);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::EditKeyPressed);
    m_view->setWordWrap(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    // Connected after setModel, which gives the view a new selection model; a connection made
    // earlier would be to the old one. When no row is current, row is -1.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.isValid() ? current.row() : -1;
                Q_EMIT currentRowChanged(row);
                // Lives on the stack, so the receiver may use the pointer only during the
                // WindowProc call.
                BCGPGRID_ITEM_INFO info{nullptr, row, -1};
                if (MessageTarget* target = parentTarget(this))
                    target->WindowProc(BCGM_GRID_SEL_CHANGED, WPARAM(controlId(this)),
                                       reinterpret_cast<LPARAM>(&info));
            });
}

CBCGPGridCtrl::~CBCGPGridCtrl() = default;

int CBCGPGridCtrl::InsertColumn(int position, const QString& heading, int width) {
    {
        QMutexLocker guard(&m_mutex);
        // Clamps the position: 9 in a grid of two columns becomes 2, an append. The clamped value
        // is returned.
        position = qBound(0, position, int(m_columns.size()));
        m_columns.insert(position, heading);
        m_widths.insert(m_widths.begin() + position, width);
    }
    m_model->columnsReset();
    // A column of no width is hidden: the header would widen it to its smallest section.
    for (int c = 0; c < int(m_widths.size()); ++c) {
        // Every width is set again because an insertion shifts the columns after it: putting 30 at
        // position 0 before 50 and 80 makes the list 30, 50, 80. Widths the user dragged return to
        // those given at insertion.
        m_view->setColumnWidth(c, m_widths[c]);
        m_view->setColumnHidden(c, m_widths[c] == 0);
    }
    return position;
}

int CBCGPGridCtrl::GetColumnCount() const {
    QMutexLocker guard(&m_mutex);
    return int(m_columns.size());
}

QString CBCGPGridCtrl::GetColumnName(int column) const {
    QMutexLocker guard(&m_mutex);
    return column >= 0 && column < m_columns.size() ? m_columns[column] : QString();
}

// Asks the view for the present width, which may differ from the one given to InsertColumn: the
// user can drag it, and the last column stretches.
int CBCGPGridCtrl::GetColumnWidth(int column) const { return m_view->columnWidth(column); }

void CBCGPGridCtrl::EnableHeader(bool enable, unsigned flags) {
    m_view->horizontalHeader()->setVisible(enable);
    m_view->horizontalHeader()->setSectionsMovable((flags & BCGP_GRID_HEADER_MOVE_ITEMS) != 0);
}

void CBCGPGridCtrl::DeleteAllColumns() {
    {
        QMutexLocker guard(&m_mutex);
        m_columns.clear();
        m_widths.clear();
    }
    m_model->columnsReset();
}

int CBCGPGridCtrl::GetColumnAtPosition(int position) const {
    // Maps a place on screen to the column's own index. If the user dragged column 2 to the front,
    // position 0 gives 2.
    return m_view->horizontalHeader()->logicalIndex(position);
}

std::unique_ptr<CBCGPGridRow> CBCGPGridCtrl::CreateRow(int cells) {
    // The row's constructor is private, out of make_unique's reach, hence the plain new. The row
    // knows its grid at once, so its cells use the grid's lock even before it is added. A negative
    // count makes a row without cells.
    return std::unique_ptr<CBCGPGridRow>(new CBCGPGridRow(this, qMax(0, cells)));
}

int CBCGPGridCtrl::AddRow(std::unique_ptr<CBCGPGridRow> row, bool redraw) {
    // The count is read before InsertRowAt takes the lock; if rows vanish in between, the clamp
    // there keeps the position valid.
    return InsertRowAt(GetRowCount(), std::move(row), redraw);
}

int CBCGPGridCtrl::InsertRowAt(int position, std::unique_ptr<CBCGPGridRow> row, bool redraw) {
    if (!row) return -1;
    {
        QMutexLocker guard(&m_mutex);
        row->m_grid = this;
        position = qBound(0, position, int(m_rows.size()));
        m_rows.insert(m_rows.begin() + position, std::move(row));
    }
    if (redraw) scheduleRefresh();
    return position;
}

int CBCGPGridCtrl::GetRowCount() const {
    QMutexLocker guard(&m_mutex);
    return int(m_rows.size());
}

// The lock covers only the lookup. The pointer holds while the row stays in the grid, so code that
// may run beside a removal keeps mutex() locked while using it, as GridTableModel::data does.
CBCGPGridRow* CBCGPGridCtrl::GetRow(int index) const {
    QMutexLocker guard(&m_mutex);
    return index >= 0 && index < int(m_rows.size()) ? m_rows[index].get() : nullptr;
}

bool CBCGPGridCtrl::RemoveRow(int index, bool) {
    // Keeps the row alive until the function returns, so it is destroyed after the lock is
    // released and the view has dropped it.
    std::unique_ptr<CBCGPGridRow> gone;
    {
        QMutexLocker guard(&m_mutex);
        if (index < 0 || index >= int(m_rows.size())) return false;
        gone = std::move(m_rows[index]);
        m_rows.erase(m_rows.begin() + index);
    }
    // Names the removed row to the model. A plain sync() sees only that the count fell and would
    // take the last row from the view, leaving the selection on the wrong one.
    m_model->rowRemoved(index);
    return true;
}

void CBCGPGridCtrl::RemoveAll() {
    // Takes the rows out in one swap, so the lock is held briefly and their destruction happens
    // outside it, at the end of the function.
    std::vector<std::unique_ptr<CBCGPGridRow>> gone;
    {
        QMutexLocker guard(&m_mutex);
        gone.swap(m_rows);
    }
    // Off the GUI thread the view learns of it through the queued refresh; until then it reads
    // the missing rows as empty.
    if (onGuiThread())
        m_model->sync();
    else
        scheduleRefresh();
}

// Only the owning pointers change places, so row and cell pointers stay valid. The view's current
// row stays at its index and may now show the other row.
bool CBCGPGridCtrl::SwapRows(int a, int b) {
    {
        QMutexLocker guard(&m_mutex);
        const int n = int(m_rows.size());
        if (a < 0 || b < 0 || a >= n || b >= n) return false;
        std::swap(m_rows[a], m_rows[b]);
    }
    scheduleRefresh();
    return true;
}

void CBCGPGridCtrl::AdjustLayout() { scheduleRefresh(); }

CBCGPGridRow* CBCGPGridCtrl::GetCurSel() const {
    const QModelIndex current = m_view->currentIndex();
    return current.isValid() ? GetRow(current.row()) : nullptr;
}

void CBCGPGridCtrl::SetCurSel(CBCGPGridRow* row) {
    // Brings the model level first: a row a worker just added may still wait for the queued
    // refresh, and the model would have no index for it.
    refreshNow();
    const int index = row ? row->GetRowId() : -1;
    // Covers both a null row and one that is not in this grid; either clears the selection.
    if (index < 0) {
        m_view->setCurrentIndex({});
        m_view->clearSelection();
        return;
    }
    m_view->selectRow(index);
    m_view->setCurrentIndex(m_model->index(index, 0));
}

void CBCGPGridCtrl::scheduleRefresh() {
    if (onGuiThread()) {
        refreshNow();
        return;
    }
    // The first caller finds false and queues a refresh; later ones find true and leave. A
    // thousand cell writes from a worker before the GUI thread gets its turn cost one queued call.
    if (m_refreshPending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this, [this] { refreshNow(); }, Qt::QueuedConnection);
}

void CBCGPGridCtrl::refreshNow() {
    // Cleared before sync(), so a write that arrives while it runs queues another refresh instead
    // of being lost.
    m_refreshPending = false;
    m_model->sync();
}

void SetGridItemInt(CBCGPGridItem* item, int value) {
    if (item) item->SetValue(Variant::fromI4(value), true);
}

// ---- progress cell

CProgressItem::CProgressItem() : CBCGPGridItem(Variant::fromI4(0)) { AllowEdit(false); }

QString CProgressItem::FormatItem() const {
    const auto v = GetValue().changeType(VarType::I4);
    const int value = v ? int(v->rawInt()) : 0;
    // The text is not limited to the range: 42 gives "42%", and 150 gives "150%" while the bar
    // stops at full. A value that does not convert to an integer counts as 0.
    return QString::asprintf("%d%%", value * 100 / maximum());
}

void CProgressItem::OnDrawValue(QPainter& painter, const QRect& rect, const QPalette& palette) const {
    const auto v = GetValue().changeType(VarType::I4);
    const int value = v ? int(v->rawInt()) : 0;
    const QString text = QString::asprintf("%d%%", value * 100 / maximum());
    const QRect textRect = rect.adjusted(2, 0, -2, 0);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    QRect bar = textRect;
    // Moves only the left edge, so the bar takes what the text leaves. In a cell 120 wide from x 0
    // with text 30 wide, the bar starts at 32, and after the margins runs from 34 to 115, 82
    // pixels.
    bar.setLeft(bar.left() + painter.fontMetrics().horizontalAdvance(text));
    bar.adjust(2, 4, -2, -4);
    // With 10 pixels or fewer left, the cell shows the percentage alone.
    if (bar.width() <= 10) return;
    QStyleOptionProgressBar option;
    option.rect = bar;
    option.palette = palette;
    option.minimum = 0;
    option.maximum = maximum();
    option.progress = qBound(0, value, maximum());
    option.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    // The percentage is already drawn to the left, so the style must not write it again.
    option.textVisible = false;
    QApplication::style()->drawControl(QStyle::CE_ProgressBarGroove, &option, &painter);
    QStyleOptionProgressBar fill = option;
    QApplication::style()->drawControl(QStyle::CE_ProgressBarContents, &fill, &painter);
}

QWidget* CProgressItem::CreateInPlaceEditor(QWidget*) const { return nullptr; }

// ---- view side

GridTableModel::GridTableModel(CBCGPGridCtrl* grid) : QAbstractTableModel(grid), m_grid(grid) {}

// Reports the announced count, not the grid's live one: Qt requires a model's count to change only
// between its begin and end calls, while a worker can add rows at any moment.
int GridTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shownRows; }

int GridTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_shownColumns;
}

// Null when the view still counts a row that has gone, or when a row has fewer cells than the grid
// has columns; callers must expect both.
CBCGPGridItem* GridTableModel::itemAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    CBCGPGridRow* row = m_grid->GetRow(index.row());
    return row ? row->GetItem(index.column()) : nullptr;
}

QVariant GridTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole) return {};
    // Held over lookup and formatting together, so no other thread can destroy the cell in
    // between. The calls inside lock the same mutex again, which is why it must be recursive.
    QMutexLocker guard(&m_grid->m_mutex);
    CBCGPGridItem* item = itemAt(index);
    return item ? QVariant(item->FormatItem()) : QVariant();
}

QVariant GridTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return m_grid->GetColumnName(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags GridTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    QMutexLocker guard(&m_grid->m_mutex);
    if (CBCGPGridItem* item = itemAt(index); item && item->IsAllowEdit() && item->IsEnabled())
        f |= Qt::ItemIsEditable;
    return f;
}

// Compares counts only and grows or shrinks at the end: from 3 shown to 5 it inserts 3 to 4, from
// 5 to 2 it removes 2 to 4. The closing dataChanged over the whole table makes rows inserted or
// swapped in the middle show correctly. Runs on the GUI thread.
void GridTableModel::sync() {
    const int rows = m_grid->GetRowCount();
    if (rows > m_shownRows) {
        beginInsertRows({}, m_shownRows, rows - 1);
        m_shownRows = rows;
        endInsertRows();
    } else if (rows < m_shownRows) {
        beginRemoveRows({}, rows, m_shownRows - 1);
        m_shownRows = rows;
        endRemoveRows();
    }
    if (m_shownRows > 0 && m_shownColumns > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_shownRows - 1, m_shownColumns - 1));
}

// A full reset, which also makes the view drop its current row and selection. Rows are counted
// anew too, so additions still waiting for a refresh appear here.
void GridTableModel::columnsReset() {
    beginResetModel();
    m_shownColumns = m_grid->GetColumnCount();
    m_shownRows = m_grid->GetRowCount();
    endResetModel();
}

void GridTableModel::rowRemoved(int row) {
    // The view never heard of this row, for instance one a worker added whose refresh is still
    // queued, so there is nothing to take out by index.
    if (row < 0 || row >= m_shownRows) {
        sync();
        return;
    }
    beginRemoveRows({}, row, row);
    --m_shownRows;
    endRemoveRows();
    // Picks up rows added meanwhile. With 5 shown and 6 in the grid, removing row 1 leaves 4 shown
    // and 5 in the grid; this announces the fifth.
    sync();
}

GridItemDelegate::GridItemDelegate(CBCGPGridCtrl* grid, GridTableModel* model)
    : QStyledItemDelegate(grid), m_grid(grid), m_model(model) {}

void GridItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // With the text cleared the style draws only background, selection and focus; otherwise the
    // value would appear twice, once from the style and once from the cell.
    opt.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    // Locked until the cell has drawn itself, so a worker cannot replace or remove it halfway.
    QMutexLocker guard(&m_grid->mutex());
    if (CBCGPGridItem* item = m_model->itemAt(index)) {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        item->OnDrawValue(*painter, option.rect, option.palette);
        painter->restore();
    }
}

QWidget* GridItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    CBCGPGridItem* item = m_model->itemAt(index);
    return item ? item->CreateInPlaceEditor(parent) : nullptr;
}

// Empty on purpose: CreateInPlaceEditor has already filled the editor. The view calls this again
// on dataChanged, which each sync() emits for the whole table, and the inherited version would
// overwrite what the user is typing.
void GridItemDelegate::setEditorData(QWidget*, const QModelIndex&) const {}

// Stores the value and sets the changed flag before telling anyone, so receivers of the signal and
// the message read the new state. This is the one place here that marks a cell changed; a plain
// SetValue does not.
void GridItemDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const {
    if (CBCGPGridItem* item = m_model->itemAt(index)) {
        item->OnEndEdit(editor);
        item->SetChanged();
        Q_EMIT m_grid->itemChanged(index.row(), index.column());
        BCGPGRID_ITEM_INFO info{item, index.row(), index.column()};
        if (MessageTarget* target = parentTarget(m_grid))
            target->WindowProc(BCGM_GRID_ITEM_CHANGED, WPARAM(controlId(m_grid)),
                               reinterpret_cast<LPARAM>(&info));
    }
}

}  // namespace platform::ui
