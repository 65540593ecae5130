/*
 * Builds a flat report list on QTreeWidget, where each row is a top-level item, and turns Qt's
 * signals into list-view style notifications. Selection and check changes are found by comparing
 * an item's present state with m_lastStates, which holds one entry per row and has to be kept in
 * step with insertions and deletions. Header clicks and resizes go through OnChildNotify first, so
 * a subclass can handle or refuse them. The selection mark is a plain row index, adjusted whenever
 * rows move.
 */
#include "platform/ui/ListCtrl.h"

#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace platform::ui {

namespace {
// Role on column 0 that holds the row's data value, apart from its text and check state.
constexpr int kDataRole = Qt::UserRole + 1;
}

// Paints every cell's background from the list's own query.
class ListCellDelegate : public QStyledItemDelegate {
public:
    explicit ListCellDelegate(ListCtrl* list) : QStyledItemDelegate(list), m_list(list) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The background is filled before the base class draws text and check box on top. Selected
        // cells are left out so that the style's highlight shows.
        if (!(option.state & QStyle::State_Selected))
            painter->fillRect(option.rect, m_list->OnGetCellBkColor(index.row(), index.column()));
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    ListCtrl* m_list;
};

ListCtrl::ListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setColumnCount(0);
    setItemDelegate(new ListCellDelegate(this));
    QHeaderView* h = header();
    h->setSectionsMovable(false);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(false);
    // With stretching on, Qt would size the last column to fill the view and its set width would
    // not hold.
    h->setStretchLastSection(false);
    h->setMinimumSectionSize(0);
    h->setHighlightSections(false);
    connect(h, &QHeaderView::sectionResized, this, &ListCtrl::sectionResized);
    // OnChildNotify sees the click first; the parent hears of it only when *handled stays false.
    connect(h, &QHeaderView::sectionClicked, this, [this](int column) {
        NMHEADER nm;
        nm.hdr = {header(), 0, HDN_ITEMCLICKW};
        nm.iItem = column;
        bool handled = false;
        OnChildNotify(&nm.hdr, &handled);
        if (!handled) notifyParent(this, -108);  // LVN_COLUMNCLICK
    });
    // The signal does not say which rows changed, so every row is compared with its remembered
    // state. Moving the selection from row 1 to row 3 reports row 1 losing LVIS_SELECTED, then row
    // 3 gaining it. A change of focus alone reports nothing here.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        for (int i = 0; i < GetItemCount(); ++i) {
            const unsigned now = stateOf(topLevelItem(i));
            const unsigned before = i < m_lastStates.size() ? m_lastStates[i] : 0;
            if ((now & LVIS_SELECTED) != (before & LVIS_SELECTED)) itemChanged(i, before, now);
        }
    });
    // Qt raises this signal for text and data changes too. Comparing just the state image bits
    // lets check box changes through and drops the rest.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column != 0) return;
        const int i = indexOfTopLevelItem(item);
        if (i < 0 || i >= m_lastStates.size()) return;
        const unsigned now = stateOf(item);
        if ((now & LVIS_STATEIMAGEMASK) != (m_lastStates[i] & LVIS_STATEIMAGEMASK))
            itemChanged(i, m_lastStates[i], now);
    });
}

QTreeWidgetItem* ListCtrl::row(int index) const {
    return index >= 0 && index < topLevelItemCount() ? topLevelItem(index) : nullptr;
}

// Packs Qt's item state into list-view bits. The check box is a 1-based image number in bits 12 to
// 15: 1 (0x1000) is unchecked, 2 (0x2000) is checked, and 0 means the list has no check boxes. A
// selected, checked row without focus gives 0x2002.
unsigned ListCtrl::stateOf(QTreeWidgetItem* item) const {
    unsigned s = 0;
    if (item->isSelected()) s |= LVIS_SELECTED;
    if (currentItem() == item) s |= LVIS_FOCUSED;
    if (m_exStyle & LVS_EX_CHECKBOXES) s |= (item->checkState(0) == Qt::Checked ? 2u : 1u) << 12;
    return s;
}

void ListCtrl::itemChanged(int index, unsigned oldState, unsigned newState) {
    // Stored before the parent is told, so that a handler which changes the item again is compared
    // with the new state and this change is not reported twice.
    if (index < m_lastStates.size()) m_lastStates[index] = newState;
    NMLISTVIEW nm;
    nm.hdr = {this, controlId(this), -101};
    nm.iItem = index;
    nm.uOldState = oldState;
    nm.uNewState = newState;
    nm.uChanged = LVIF_STATE;
    nm.lParam = LPARAM(GetItemData(index));
    // The record lives on this stack frame and is passed by address, so a handler must not keep
    // the pointer after it returns.
    if (MessageTarget* target = parentTarget(this))
        target->WindowProc(WM_NOTIFY, WPARAM(controlId(this)), reinterpret_cast<LPARAM>(&nm));
}

int ListCtrl::InsertColumn(int column, const QString& heading, int format, int width) {
    const int n = QTreeWidget::columnCount();
    column = qBound(0, column, n);
    QTreeWidgetItem* h = headerItem();
    QStringList labels;
    // The labels are collected first because setHeaderLabels writes them all from column 0:
    // inserting X at 1 into A, B gives A, X, B.
    for (int c = 0; c < n; ++c) labels << h->text(c);
    labels.insert(column, heading);
    setColumnCount(n + 1);
    setHeaderLabels(labels);
    const Qt::Alignment align = format == LVCFMT_RIGHT    ? Qt::AlignRight
                                : format == LVCFMT_CENTER ? Qt::AlignHCenter
                                                          : Qt::AlignLeft;
    headerItem()->setTextAlignment(column, align | Qt::AlignVCenter);
    // Remembered as a dynamic property so that InsertItem can align the cells of rows added later.
    setProperty(QByteArray("align") + QByteArray::number(column), int(align));
    for (int i = 0; i < GetItemCount(); ++i)
        topLevelItem(i)->setTextAlignment(column, align | Qt::AlignVCenter);
    // Only a negative width means the default of 100; 0 is passed on and hides the column.
    SetColumnWidth(column, width < 0 ? 100 : width);
    return column;
}

int ListCtrl::GetColumnWidth(int column) const {
    if (column < 0 || column >= QTreeWidget::columnCount()) return 0;
    return header()->isSectionHidden(column) ? 0 : header()->sectionSize(column);
}

bool ListCtrl::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= QTreeWidget::columnCount()) return false;
    // While the counter is above zero, sectionResized ignores Qt's signal, so widths set by the
    // program are not put to OnChildNotify.
    ++m_resizing;
    // A 0-px column is a hidden section: Qt would clamp a visible one to its minimum size.
    header()->setSectionHidden(column, width <= 0);
    if (width > 0) header()->resizeSection(column, width);
    --m_resizing;
    return true;
}

// Qt signals after the section has its new width, so a refusal is carried out by setting the old
// one again. If a drag from 80 to 120 is refused, the column goes back to 80, with m_resizing
// raised so that this step does not ask again. It takes both *handled and a nonzero result to
// refuse.
void ListCtrl::sectionResized(int column, int oldWidth, int newWidth) {
    if (m_resizing) return;
    NMHEADER nm;
    nm.hdr = {header(), 0, HDN_ITEMCHANGINGW};
    nm.iItem = column;
    nm.cxy = newWidth;
    bool handled = false;
    const LRESULT refused = OnChildNotify(&nm.hdr, &handled);
    if (handled && refused) {
        ++m_resizing;
        header()->resizeSection(column, oldWidth);
        --m_resizing;
    }
}

LRESULT ListCtrl::OnChildNotify(NMHDR*, bool* handled) {
    *handled = false;
    return 0;
}

// Replaces the whole style rather than adding to it, so callers must pass the bits they want to
// keep.
void ListCtrl::SetExtendedStyle(unsigned style) {
    m_exStyle = style;
    if (style & LVS_EX_CHECKBOXES) {
        for (int i = 0; i < GetItemCount(); ++i) {
            QTreeWidgetItem* it = topLevelItem(i);
            it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
            // Only rows that have no check state yet get one, so boxes already ticked stay ticked
            // when the style is set again.
            if (!it->data(0, Qt::CheckStateRole).isValid()) it->setCheckState(0, Qt::Unchecked);
        }
    }
    // Brings the remembered states in line with the new style without a notification; otherwise a
    // later comparison would report the style change as a change of the item.
    for (int i = 0; i < GetItemCount(); ++i) m_lastStates[i] = stateOf(topLevelItem(i));
}

void ListCtrl::SetSingleSelection(bool single) {
    setSelectionMode(single ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
}

int ListCtrl::InsertItem(int index, const QString& text) {
    // An index out of range, -1 included, appends the row.
    if (index < 0 || index > GetItemCount()) index = GetItemCount();
    auto* item = new QTreeWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    for (int c = 0; c < QTreeWidget::columnCount(); ++c) {
        // A column without a stored alignment reads as 0 and falls back to left.
        const int align = property(QByteArray("align") + QByteArray::number(c)).toInt();
        item->setTextAlignment(c, Qt::Alignment(align ? align : int(Qt::AlignLeft)) | Qt::AlignVCenter);
    }
    item->setText(0, text);
    if (m_exStyle & LVS_EX_CHECKBOXES) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    // The slot goes in before the row, so that a signal raised during the insertion finds states
    // and rows lined up. The real state then overwrites it without a notification.
    m_lastStates.insert(index, 0);
    insertTopLevelItem(index, item);
    m_lastStates[index] = stateOf(item);
    // The mark stays with its row: with the mark on 2, inserting at 1 or at 2 moves it to 3. A
    // mark of -1 is never reached, as index is at least 0.
    if (m_mark >= index) ++m_mark;
    return index;
}

bool ListCtrl::SetItemText(int index, int column, const QString& text) {
    QTreeWidgetItem* item = row(index);
    if (!item || column < 0 || column >= QTreeWidget::columnCount()) return false;
    item->setText(column, text);
    return true;
}

QString ListCtrl::GetItemText(int index, int column) const {
    QTreeWidgetItem* item = row(index);
    return item ? item->text(column) : QString();
}

bool ListCtrl::DeleteItem(int index) {
    QTreeWidgetItem* item = row(index);
    if (!item) return false;
    m_lastStates.remove(index);
    delete item;
    // The mark is lost with its own row and moves up with a later one: mark 4 becomes 3 when row 1
    // is deleted.
    if (m_mark == index)
        m_mark = -1;
    else if (m_mark > index)
        --m_mark;
    return true;
}

bool ListCtrl::DeleteAllItems() {
    m_lastStates.clear();
    // Blocked until the function returns, so emptying the list sends no notifications for the rows
    // that go.
    const QSignalBlocker block(this);
    clear();
    m_mark = -1;
    return true;
}

bool ListCtrl::SetItemData(int index, quintptr data) {
    QTreeWidgetItem* item = row(index);
    if (!item) return false;
    item->setData(0, kDataRole, QVariant::fromValue<quintptr>(data));
    return true;
}

// 0 stands both for an unknown row and for a row whose data was never set.
quintptr ListCtrl::GetItemData(int index) const {
    QTreeWidgetItem* item = row(index);
    return item ? item->data(0, kDataRole).value<quintptr>() : 0;
}

bool ListCtrl::GetCheck(int index) const {
    QTreeWidgetItem* item = row(index);
    return item && item->checkState(0) == Qt::Checked;
}

// The change comes back through Qt's itemChanged signal, so in a list with check boxes the parent
// is notified just as for a click.
bool ListCtrl::SetCheck(int index, bool check) {
    QTreeWidgetItem* item = row(index);
    if (!item) return false;
    item->setCheckState(0, check ? Qt::Checked : Qt::Unchecked);
    return true;
}

unsigned ListCtrl::GetItemState(int index, unsigned mask) const {
    QTreeWidgetItem* item = row(index);
    return item ? stateOf(item) & mask : 0;
}

bool ListCtrl::SetItemState(int index, unsigned state, unsigned mask) {
    if (index == -1) {
        bool ok = true;
        // The call stands before "&& ok" so that the remaining rows are still set after one fails.
        for (int i = 0; i < GetItemCount(); ++i) ok = SetItemState(i, state, mask) && ok;
        return ok;
    }
    QTreeWidgetItem* item = row(index);
    if (!item) return false;
    if (mask & LVIS_SELECTED) {
        // Selecting an item from code does not drop the previous one by itself, so the single
        // selection is cleared first.
        if ((state & LVIS_SELECTED) && selectionMode() == QAbstractItemView::SingleSelection)
            clearSelection();
        item->setSelected(state & LVIS_SELECTED);
    }
    if (mask & LVIS_FOCUSED) {
        // NoUpdate moves the focus without touching the selection, which has its own mask bit.
        if (state & LVIS_FOCUSED) setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
    // Image 2 means checked: a state of 0x2000 ticks the box, 0x1000 clears it.
    if (mask & LVIS_STATEIMAGEMASK)
        item->setCheckState(0, ((state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? Qt::Checked : Qt::Unchecked);
    return true;
}

// The search starts after start, so -1 begins at row 0 and passing each result back in walks all
// matches until -1. Without LVNI_SELECTED the next row matches as it is.
int ListCtrl::GetNextItem(int start, unsigned flags) const {
    for (int i = start + 1; i < GetItemCount(); ++i)
        if (!(flags & LVNI_SELECTED) || topLevelItem(i)->isSelected()) return i;
    return -1;
}

int ListCtrl::GetSelectedCount() const { return int(selectedItems().size()); }

int ListCtrl::SetSelectionMark(int index) {
    const int previous = m_mark;
    m_mark = index;
    return previous;
}

bool ListCtrl::EnsureVisible(int index, bool) {
    QTreeWidgetItem* item = row(index);
    if (!item) return false;
    scrollToItem(item);
    return true;
}

// The Active group is used whatever the list's state, so the default background does not change
// when the list is disabled.
QColor ListCtrl::OnGetCellBkColor(int, int) const {
    return palette().color(QPalette::Active, QPalette::Base);
}

void ListCtrl::mousePressEvent(QMouseEvent* event) {
    // Looked up before the base class handles the press, which may scroll the list or run handlers
    // that change it.
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    // A Shift click leaves the mark where it was, as the fixed end of the range.
    if (item && event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier))
        m_mark = indexOfTopLevelItem(item);
}

void ListCtrl::keyPressEvent(QKeyEvent* event) {
    const bool space = event->key() == Qt::Key_Space;
    if (space && (m_exStyle & LVS_EX_CHECKBOXES)) {
        // Space toggles the focused item's box, as the list view does.
        if (QTreeWidgetItem* item = currentItem())
            item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // The key ends here, so Space does not also change the selection through the base class.
        return;
    }
    QTreeWidget::keyPressEvent(event);
    if (!(event->modifiers() & Qt::ShiftModifier) && currentItem())
        m_mark = indexOfTopLevelItem(currentItem());
}

void ListCtrl::changeEvent(QEvent* event) {
    // Repaints the cells so that the delegate asks for their backgrounds again under the new
    // enabled state.
    if (event->type() == QEvent::EnabledChange) viewport()->update();
    QTreeWidget::changeEvent(event);
}

}  // namespace platform::ui
