#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "platform/com/OleDateTime.h"
#include "platform/ui/Kit.h"
#include "platform/ui/Messages.h"

class QToolButton;

namespace platform::ui {

constexpr int BST_UNCHECKED = 0;
constexpr int BST_CHECKED = 1;

// Whether a control's own flag is set, whatever its parents are (Qt's isEnabled and isVisible
// include the ancestors; "checked and enabled" in the windows means the control itself).
bool ownEnabled(const QWidget* control);
bool ownVisible(const QWidget* control);

// A static text; its text and background colours can be set per control.
class StaticText : public QLabel {
    Q_OBJECT
public:
    explicit StaticText(QWidget* parent = nullptr);
    void setColours(const QColor& text, const QColor& background);
};

// A single-line edit. EN_CHANGE for every change of its text, the program's own included;
// a character limit that binds typing only (a longer preset text is shown whole), with
// EN_MAXTEXT when typing or pasting would pass it; optionally digits only.
class Edit : public QLineEdit {
    Q_OBJECT
public:
    explicit Edit(QWidget* parent = nullptr);

    void SetLimitText(int limit);  // 0: no limit of our own
    int GetLimitText() const { return m_limit; }
    void SetDigitsOnly(bool on) { m_digitsOnly = on; }
    bool digitsOnly() const { return m_digitsOnly; }
    void SetPassword(bool on);
    void SetReadOnly(bool on) { setReadOnly(on); }
    QString GetWindowText() const { return text(); }
    void SetWindowText(const QString& value) { setText(value); }
    // The program's own change: never refused, never EN_MAXTEXT.
    void setText(const QString& value);

protected:
    // EN_KILLFOCUS once Qt has finished moving the focus.
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class EditValidator;
    int m_limit = 0;
    bool m_digitsOnly = false;
    bool m_programSet = false;
    QString m_lastText;
};

// A multi-line edit with scroll bars; EN_CHANGE and the limit as for Edit.
class MultiEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiEdit(QWidget* parent = nullptr);
    void SetLimitText(int limit) { m_limit = limit; }
    QString GetWindowText() const { return toPlainText(); }
    void SetWindowText(const QString& value) { setPlainText(value); }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int m_limit = 0;
};

// Two arrows bound to a buddy edit: the buddy shows the integer (no thousands separators), the
// arrows and the buddy's arrow keys step it within the range.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    void SetBuddy(Edit* buddy);
    Edit* GetBuddy() const { return m_buddy; }
    void SetRange32(int low, int high);
    void GetRange32(int& low, int& high) const;
    // Writes the buddy's text (its EN_CHANGE follows).
    int SetPos32(int pos);
    // The buddy's number, clamped to the range; the low end when it holds none.
    int GetPos32() const;
    void step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Edit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_low = 0;
    int m_high = 100;
};

// A push button; BN_CLICKED when the user presses it. Can carry a 16x16 icon and a tool tip.
class Button : public QPushButton {
    Q_OBJECT
public:
    explicit Button(QWidget* parent = nullptr);
    // An icon of the resources by number (the caption stays as it is).
    void SetImage(int iconId);
    void SetImage(const QIcon& icon);
    void SetTooltip(const QString& tip) { setToolTip(tip); }
    QString GetWindowText() const { return text(); }
    void SetWindowText(const QString& value) { setText(value); }
};

// A check box; BN_CLICKED for the user's clicks only.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(QWidget* parent = nullptr);
    int GetCheck() const { return isChecked() ? BST_CHECKED : BST_UNCHECKED; }
    void SetCheck(int check) { setChecked(check == BST_CHECKED); }
};

// A radio button; the dialog groups runs of them (a run starts at a group-start control).
class RadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit RadioButton(QWidget* parent = nullptr);
    int GetCheck() const { return isChecked() ? BST_CHECKED : BST_UNCHECKED; }
    // Unchecking is allowed even when it leaves no button of the run checked.
    void SetCheck(int check);
};

class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit GroupBox(QWidget* parent = nullptr);
};

// A drop-down list (no typing). CBN_SELCHANGE for the user's choices only; entries by position,
// each with a data value; lookups without regard to case.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);
    void SetSorted(bool on) { m_sorted = on; }
    // Sorted lists insert in order, others append; the new index.
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);  // -1: at the end
    int DeleteString(int index);                       // the count left, or CB_ERR
    void ResetContent() { clear(); }
    int GetCount() const { return count(); }
    int GetCurSel() const { return currentIndex(); }
    int SetCurSel(int index);  // CB_ERR (and no selection) when out of range
    QString GetLBText(int index) const { return itemText(index); }
    bool SetItemData(int index, quintptr data);
    quintptr GetItemData(int index) const;
    // The first entry after start (-1: from the beginning, wrapping) equal to text.
    int FindStringExact(int start, const QString& text) const;
    // The first entry after start that begins with text.
    int FindString(int start, const QString& text) const;
    // Selects the first entry beginning with text; CB_ERR and the selection unchanged if none.
    int SelectString(int start, const QString& text);
    // The height of the dropped list in pixels (as many entries as fit, at least five).
    void SetDroppedHeight(int height);

private:
    bool m_sorted = false;
};

// A list box: LBN_SELCHANGE for the user's changes only.
class ListBox : public QListWidget {
    Q_OBJECT
public:
    explicit ListBox(QWidget* parent = nullptr);
    void SetSorted(bool on) { m_sorted = on; }
    void SetMultipleSelection(bool on);
    int AddString(const QString& text);
    int InsertString(int index, const QString& text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const { return count(); }
    int GetCurSel() const;
    int SetCurSel(int index);
    QString GetText(int index) const;
    int FindStringExact(int start, const QString& text) const;
    bool SetItemData(int index, quintptr data);
    quintptr GetItemData(int index) const;
    int GetSel(int index) const;
    int SetSel(int index, bool select = true);  // -1: every entry
    int GetSelCount() const;
    QList<int> GetSelItems() const;

private:
    bool m_sorted = false;
    int m_programChange = 0;
};

// A date-time picker over the automation date: a short date with a calendar, or a time with
// arrows. A date-only picker keeps the time part of the value it was given.
class DateTimeCtrl : public QDateTimeEdit {
    Q_OBJECT
public:
    enum Format { ShortDate, Time };
    explicit DateTimeCtrl(QWidget* parent = nullptr, Format format = ShortDate);
    void SetFormatKind(Format format);
    bool SetTime(const platform::com::OleDateTime& value);
    bool GetTime(platform::com::OleDateTime& value) const;
    platform::com::OleDateTime value() const;

private:
    int m_programChange = 0;
};

}  // namespace platform::ui
