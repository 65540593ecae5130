/*
 * Builds the dialog controls on Qt widgets and turns their signals into notification codes passed
 * to notifyParent. The program's own changes are told apart from the user's in two ways. Edit,
 * ListBox and DateTimeCtrl raise a flag or counter around their setters, while the buttons and the
 * combo box listen to signals that Qt's setters do not emit. UpDown stores no number: it reads and
 * writes the text of its buddy Edit, so that text is the single source of the position.
 */
#include "platform/ui/Controls.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMimeData>
#include <QTimer>
#include <QToolButton>

#include "platform/ui/Controls_p.h"
#include "platform/ui/Resources.h"

namespace platform::ui {

using platform::com::OleDateTime;

// Qt sets WA_ForceDisabled on a widget disabled by its own setEnabled(false), not on one that is
// disabled through its parent. An edit left enabled inside a disabled group box therefore gives
// true here, though isEnabled() gives false. A null control counts as not enabled.
bool ownEnabled(const QWidget* control) { return control && !control->testAttribute(Qt::WA_ForceDisabled); }
bool ownVisible(const QWidget* control) { return control && !control->isHidden(); }

namespace {
// Notifications the control raises from inside Qt's own handling go out once that is done.
void notifyLater(QWidget* control, int code) {
    // The control is also the context object of the queued call, so Qt drops the call if the
    // control is destroyed before the event loop reaches it.
    QMetaObject::invokeMethod(
        control, [control, code] { notifyParent(control, code); }, Qt::QueuedConnection);
}

int countNonDigits(const QString& s) {
    int n = 0;
    for (QChar c : s)
        if (!c.isDigit()) ++n;
    return n;
}
}  // namespace

StaticText::StaticText(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void StaticText::setColours(const QColor& text, const QColor& background) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Window, background);
    setPalette(p);
    setAutoFillBackground(true);
}

// ---- edits

EditValidator::EditValidator(Edit* edit) : QValidator(edit), m_edit(edit) {}

// QLineEdit passes in the text as it would be after the edit, and Invalid makes it roll the edit
// back. m_lastText still holds the text before the edit, because textChanged is emitted only after
// validation.
QValidator::State EditValidator::validate(QString& input, int&) const {
    if (m_edit->m_programSet) return Acceptable;
    const QString& before = m_edit->m_lastText;
    // Counts are compared so that a preset text with letters stays editable. With "12a" shown,
    // "12a3" still has one non-digit and passes, while "12ab" has two and is refused.
    if (m_edit->m_digitsOnly && countNonDigits(input) > countNonDigits(before)) return Invalid;
    // Only growth is refused. With a limit of 5 and a preset text of 8 characters, deleting down
    // to 7 passes although it is still over the limit, but going to 9 does not.
    if (m_edit->m_limit > 0 && input.size() > m_edit->m_limit && input.size() > before.size()) {
        notifyLater(m_edit, EN_MAXTEXT);
        return Invalid;
    }
    return Acceptable;
}

Edit::Edit(QWidget* parent) : QLineEdit(parent) {
    // Qt's own maximum also cuts text set by the program, so it is kept wide and m_limit is
    // enforced in the validator instead.
    QLineEdit::setMaxLength(32767);
    setValidator(new EditValidator(this));
    // m_lastText must follow every change, the program's included, since the validator measures
    // the next edit against it.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& t) {
        m_lastText = t;
        notifyParent(this, EN_CHANGE);
    });
}

// QLineEdit::setText is not virtual, so a call through a QLineEdit pointer misses this flag and is
// validated like typing. EN_CHANGE goes out inside the call, while the flag is still up.
void Edit::setText(const QString& value) {
    m_programSet = true;
    QLineEdit::setText(value);
    m_programSet = false;
}

void Edit::SetLimitText(int limit) { m_limit = limit; }

void Edit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    notifyLater(this, EN_KILLFOCUS);
}

void Edit::SetPassword(bool on) { setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }

MultiEdit::MultiEdit(QWidget* parent) : QPlainTextEdit(parent) {
    setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { notifyParent(this, EN_CHANGE); });
}

void MultiEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    // Enter arrives as "\r", which is not printable but does add a line, so it is named
    // separately. Backspace, Delete and control shortcuts are not printable and pass through even
    // when the text is full.
    const bool printable = !typed.isEmpty() && (typed.at(0).isPrint() || typed == QLatin1String("\r"));
    if (m_limit > 0 && printable && !isReadOnly()) {
        // The typed character replaces the selection, so the selected length comes off first. At a
        // limit of 10 with 10 characters, 3 of them selected, the result is 8 and the key passes;
        // with nothing selected it is 11 and the key is refused.
        const int after = int(toPlainText().size() - textCursor().selectedText().size() + 1);
        if (after > m_limit) {
            notifyLater(this, EN_MAXTEXT);
            return;
        }
    }
    QPlainTextEdit::keyPressEvent(event);
}

void MultiEdit::insertFromMimeData(const QMimeData* source) {
    if (m_limit <= 0 || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // The selection counts as free space because the paste replaces it: limit 10, 8 characters, 3
    // selected gives room for 5. A preset text over the limit can make this negative, hence the
    // qMax below.
    const int room = m_limit - int(toPlainText().size() - textCursor().selectedText().size());
    QString text = source->text();
    if (text.size() > room) {
        // The part that fits is kept, whereas Edit refuses an oversized paste as a whole.
        text.truncate(qMax(0, room));
        notifyLater(this, EN_MAXTEXT);
    }
    // Inserting an empty text would still delete the selection, so a paste with no room leaves the
    // document untouched.
    if (!text.isEmpty()) textCursor().insertText(text);
}

// ---- up-down

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // Holding an arrow down emits clicked repeatedly, and each one is a step.
        b->setAutoRepeat(true);
        // Clicking an arrow leaves the focus where it is, so the buddy does not send EN_KILLFOCUS.
        b->setFocusPolicy(Qt::NoFocus);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });
    setFixedWidth(17);
}

// At an odd height the lower arrow takes the spare pixel: 21 splits into 10 and 11.
void UpDown::resizeEvent(QResizeEvent*) {
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    m_down->setGeometry(0, half, width(), height() - half);
}

// The old buddy loses the event filter first, or its arrow keys would still be caught here. The
// buddy is not owned and is held as a bare pointer, so it must stay alive for as long as it is
// set.
void UpDown::SetBuddy(Edit* buddy) {
    if (m_buddy) m_buddy->removeEventFilter(this);
    m_buddy = buddy;
    if (!buddy) return;
    buddy->installEventFilter(this);
    // Sits on the buddy's right edge, as the auto-buddy style places it.
    if (buddy->parentWidget() == parentWidget()) {
        // QRect::right() is the last column inside the rectangle, so a buddy at x 10 with width 50
        // gives 59 and the arrows start at 60. The place is taken once; moving the buddy later
        // does not move the arrows.
        const QRect r = buddy->geometry();
        setGeometry(r.right() + 1, r.top(), width(), r.height());
    }
}

// The ends are kept as given, even high to low, because step() takes its direction from their
// order. The buddy's text is not adjusted until the next SetPos32.
void UpDown::SetRange32(int low, int high) {
    m_low = low;
    m_high = high;
}

void UpDown::GetRange32(int& low, int& high) const {
    low = m_low;
    high = m_high;
}

// The position returned is the clamped one, not the raw text: with a range of 0 to 100 and "250"
// in the buddy, it is 100.
int UpDown::SetPos32(int pos) {
    const int previous = GetPos32();
    const int lo = qMin(m_low, m_high), hi = qMax(m_low, m_high);
    pos = qBound(lo, pos, hi);
    if (m_buddy) m_buddy->setText(QString::number(pos));
    return previous;
}

int UpDown::GetPos32() const {
    const int lo = qMin(m_low, m_high), hi = qMax(m_low, m_high);
    if (!m_buddy) return lo;
    bool ok = false;
    // Parsing in 64 bits lets a number too large for int clamp to the range: "3000000000" in 0 to
    // 100 gives 100, not the low end used for unreadable text.
    const qlonglong v = m_buddy->text().trimmed().toLongLong(&ok);
    if (!ok) return lo;
    return int(qBound(qlonglong(lo), v, qlonglong(hi)));
}

void UpDown::step(int delta) {
    // The buddy's arrow keys arrive here even when this control is disabled, so the check cannot
    // be left to the tool buttons.
    if (!ownEnabled(this)) return;
    // A range given high to low turns the arrows round.
    const int direction = m_low <= m_high ? delta : -delta;
    // SetPos32 clamps, so stepping stops at either end without wrapping. With a range of 100 to 0,
    // the up arrow takes 40 to 39.
    SetPos32(GetPos32() + direction);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_buddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed even when the step changes nothing, so the edit does not act on
            // it as well.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- buttons

Button::Button(QWidget* parent) : QPushButton(parent) {
    // Qt makes push buttons in a QDialog auto-default, which lets the focused one answer Enter;
    // this turns that off.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { notifyParent(this, BN_CLICKED); });
}

void Button::SetImage(int iconId) { SetImage(Resources::icon(iconId)); }

void Button::SetImage(const QIcon& icon) {
    setIcon(icon);
    setIconSize(QSize(16, 16));
    update();
}

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    // setChecked emits toggled but not clicked, so SetCheck sends no BN_CLICKED.
    connect(this, &QCheckBox::clicked, this, [this] { notifyParent(this, BN_CLICKED); });
}

RadioButton::RadioButton(QWidget* parent) : QRadioButton(parent) {
    // By default Qt treats all radio buttons of one parent as a single exclusive set, which would
    // join separate runs. Exclusivity comes from the button group instead.
    setAutoExclusive(false);
    connect(this, &QRadioButton::clicked, this, [this] { notifyParent(this, BN_CLICKED); });
}

void RadioButton::SetCheck(int check) {
    QButtonGroup* g = group();
    const bool exclusive = g && g->exclusive();
    // An exclusive QButtonGroup refuses to uncheck its checked button, so exclusivity is suspended
    // for the change and restored only if it was on.
    if (exclusive && check != BST_CHECKED) g->setExclusive(false);
    setChecked(check == BST_CHECKED);
    if (exclusive && check != BST_CHECKED) g->setExclusive(true);
}

GroupBox::GroupBox(QWidget* parent) : QGroupBox(parent) {}

// ---- combo box

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setMaxVisibleItems(20);
    // activated fires for a user's choice, even of the entry already selected, and not for
    // setCurrentIndex.
    connect(this, &QComboBox::activated, this, [this] { notifyParent(this, CBN_SELCHANGE); });
}

void ComboBox::SetDroppedHeight(int height) {
    // A font height of 16 gives rows of 20 pixels, so 200 pixels show 10 entries, and 60 pixels,
    // room for 3, still show 5.
    const int row = qMax(1, fontMetrics().height() + 4);
    setMaxVisibleItems(qMax(5, height / row));
}

int ComboBox::AddString(const QString& text) {
    int index = count();
    // The scan assumes the entries are already in order: turning sorting on does not rearrange
    // them, and InsertString can break the order. Equal texts go after the existing ones, so
    // "PEAR" added to "apple", "Pear" gets index 2.
    if (m_sorted) {
        index = 0;
        while (index < count() && QString::compare(itemText(index), text, Qt::CaseInsensitive) <= 0) ++index;
    }
    return InsertString(index, text);
}

int ComboBox::InsertString(int index, const QString& text) {
    if (index < 0 || index > count()) index = count();
    // Qt makes the first entry added to an empty list current, so the earlier state has to be read
    // before inserting.
    const int keep = currentIndex();
    insertItem(index, text);
    // Inserting never selects: a list with no selection keeps none.
    if (keep < 0) setCurrentIndex(-1);
    return index;
}

int ComboBox::DeleteString(int index) {
    if (index < 0 || index >= count()) return CB_ERR;
    removeItem(index);
    return count();
}

int ComboBox::SetCurSel(int index) {
    if (index < 0 || index >= count()) {
        setCurrentIndex(-1);
        return CB_ERR;
    }
    setCurrentIndex(index);
    return index;
}

bool ComboBox::SetItemData(int index, quintptr data) {
    if (index < 0 || index >= count()) return false;
    setItemData(index, QVariant::fromValue<quintptr>(data));
    return true;
}

// A missing entry, or one with no data set, gives 0.
quintptr ComboBox::GetItemData(int index) const { return itemData(index).value<quintptr>(); }

namespace {
template <class Match>
int findFrom(int count, int start, Match match) {
    if (count <= 0) return -1;
    // The search begins after start and comes back to it last: with 4 entries and start 2, the
    // order is 3, 0, 1, 2. A start out of range, -1 included, begins at 0.
    const int first = (start < 0 || start >= count) ? 0 : start + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        if (match(i)) return i;
    }
    return -1;
}
}  // namespace

int ComboBox::FindStringExact(int start, const QString& text) const {
    return findFrom(count(), start,
                    [&](int i) { return itemText(i).compare(text, Qt::CaseInsensitive) == 0; });
}

int ComboBox::FindString(int start, const QString& text) const {
    return findFrom(count(), start, [&](int i) { return itemText(i).startsWith(text, Qt::CaseInsensitive); });
}

// A prefix is enough, so with "Pineapple" before "Pine", looking for "Pine" from -1 selects
// "Pineapple".
int ComboBox::SelectString(int start, const QString& text) {
    const int found = FindString(start, text);
    if (found < 0) return CB_ERR;
    setCurrentIndex(found);
    return found;
}

// ---- list box

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt emits this signal for changes made by code too, so the methods below raise
    // m_programChange around theirs. It is a counter so that nested changes stay silent until the
    // outermost one ends.
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_programChange) notifyParent(this, LBN_SELCHANGE);
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this] { notifyParent(this, LBN_DBLCLK); });
}

void ListBox::SetMultipleSelection(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int ListBox::AddString(const QString& text) {
    int index = count();
    if (m_sorted) {
        index = 0;
        while (index < count() && QString::compare(item(index)->text(), text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    return InsertString(index, text);
}

int ListBox::InsertString(int index, const QString& text) {
    if (index < 0 || index > count()) index = count();
    ++m_programChange;
    insertItem(index, text);
    --m_programChange;
    return index;
}

int ListBox::DeleteString(int index) {
    if (index < 0 || index >= count()) return LB_ERR;
    ++m_programChange;
    // takeItem hands over ownership, so the item must be deleted here. Removing a selected entry
    // changes the selection, which the counter keeps quiet.
    delete takeItem(index);
    --m_programChange;
    return count();
}

void ListBox::ResetContent() {
    ++m_programChange;
    clear();
    --m_programChange;
}

// With single selection the selected row counts, since a row can be current without being
// selected. With multiple selection this is the current row, selected or not.
int ListBox::GetCurSel() const {
    if (selectionMode() != QAbstractItemView::SingleSelection) return currentRow();
    const QList<QListWidgetItem*> items = selectedItems();
    return items.isEmpty() ? LB_ERR : row(items.front());
}

int ListBox::SetCurSel(int index) {
    ++m_programChange;
    int result = index;
    if (index < 0 || index >= count()) {
        clearSelection();
        // The selection is already cleared, so only the current row is reset here.
        setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        result = LB_ERR;
    } else {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
    --m_programChange;
    return result;
}

QString ListBox::GetText(int index) const {
    const QListWidgetItem* i = item(index);
    return i ? i->text() : QString();
}

int ListBox::FindStringExact(int start, const QString& text) const {
    return findFrom(count(), start,
                    [&](int i) { return item(i)->text().compare(text, Qt::CaseInsensitive) == 0; });
}

bool ListBox::SetItemData(int index, quintptr data) {
    QListWidgetItem* i = item(index);
    if (!i) return false;
    i->setData(Qt::UserRole, QVariant::fromValue<quintptr>(data));
    return true;
}

quintptr ListBox::GetItemData(int index) const {
    const QListWidgetItem* i = item(index);
    return i ? i->data(Qt::UserRole).value<quintptr>() : 0;
}

int ListBox::GetSel(int index) const {
    const QListWidgetItem* i = item(index);
    return i ? (i->isSelected() ? 1 : 0) : LB_ERR;
}

int ListBox::SetSel(int index, bool select) {
    ++m_programChange;
    int result = 0;
    if (index == -1) {
        for (int r = 0; r < count(); ++r) item(r)->setSelected(select);
    } else if (QListWidgetItem* i = item(index)) {
        i->setSelected(select);
    } else {
        result = LB_ERR;
    }
    --m_programChange;
    return result;
}

int ListBox::GetSelCount() const { return int(selectedItems().size()); }

// Walking the rows gives ascending positions whatever order they were selected in.
QList<int> ListBox::GetSelItems() const {
    QList<int> rows;
    for (int r = 0; r < count(); ++r)
        if (item(r)->isSelected()) rows << r;
    return rows;
}

// ---- date-time picker

DateTimeCtrl::DateTimeCtrl(QWidget* parent, Format format) : QDateTimeEdit(parent) {
    setTimeSpec(Qt::LocalTime);
    SetFormatKind(format);
    connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!m_programChange) notifyParent(this, DTN_DATETIMECHANGE);
    });
}

void DateTimeCtrl::SetFormatKind(Format format) {
    if (format == ShortDate) {
        setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
        setCalendarPopup(true);
    } else {
        // A long time format may end in the time zone token, so "HH:mm:ss t" becomes "HH:mm:ss".
        setDisplayFormat(QLocale::system().timeFormat(QLocale::LongFormat).remove(QLatin1String(" t")));
        setCalendarPopup(false);
    }
}

// On false the picker keeps the date it showed. The converted value is checked too, before
// anything is changed.
bool DateTimeCtrl::SetTime(const OleDateTime& value) {
    if (!value.isValid()) return false;
    const QDateTime when = value.toDateTime();
    if (!when.isValid()) return false;
    ++m_programChange;
    setDateTime(when);
    --m_programChange;
    return true;
}

// The picker has no empty state, so there is always a value to give.
bool DateTimeCtrl::GetTime(OleDateTime& value) const {
    value = this->value();
    return true;
}

OleDateTime DateTimeCtrl::value() const { return OleDateTime(dateTime()); }

}  // namespace platform::ui
