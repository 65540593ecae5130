/*
 * Carries values between a dialog's controls and its variables, with the same calls serving both
 * directions and m_bSaveAndValidate choosing which. UpdateData makes a DataExchange and runs the
 * dialog's DoDataExchange; each call looks up its control and remembers it in m_last. A failed
 * check puts the focus on that control and throws, which ends the whole pass and makes UpdateData
 * return false. Range checks take no control id, so they must directly follow the exchange of the
 * value they test.
 */
#include "platform/ui/DataExchange.h"

#include <QButtonGroup>
#include <limits>

#include "platform/ui/Controls.h"
#include "platform/ui/Controls_p.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

namespace platform::ui {

using platform::com::OleDateTime;

namespace {

// The type is local to this file, which is why Dialog::UpdateData, the place that catches it, is
// defined here as well.
struct ExchangeFailed {};

// The framework's scan of a number: blanks around it, an optional sign, digits, nothing else.
bool scanInteger(const QString& text, bool allowSign, qint64& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    int i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        // A plus sign is accepted even where signs are not allowed; a minus is refused there, "-0"
        // included.
        if (!allowSign && t[0] == QLatin1Char('-')) return false;
        negative = t[0] == QLatin1Char('-');
        i = 1;
    }
    if (i >= t.size()) return false;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        // isDigit also accepts the digits of other scripts, all of them above '9', and the
        // subtraction below is right only for '0' to '9'.
        if (!t[i].isDigit() || t[i].unicode() > '9') return false;
        v = v * 10 + (t[i].unicode() - '0');
        // Stopping just above 4294967295 keeps v far from overflowing, however long the text is.
        // 4294967296 itself still passes, so callers must test their own range.
        if (v > qint64(std::numeric_limits<std::uint32_t>::max()) + 1) return false;
    }
    value = negative ? -v : v;
    return true;
}

// Writing the text a control already shows leaves it alone: an edit keeps its caret and
// selection, and sends no change, when a handler writes back what the user just typed.
void showText(QWidget* w, const QString& text) {
    if (WidgetText(w) != text) SetWidgetText(w, text);
}

}  // namespace

DataExchange::DataExchange(Dialog& dialog, bool saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_dialog(dialog) {}

QWidget* DataExchange::control(int id) {
    // m_last is replaced even when no control is found, so a later failure cannot put the focus on
    // an earlier control.
    m_last = m_dialog.GetDlgItem(id);
    return m_last;
}

void DataExchange::Fail() {
    if (m_last) m_last->setFocus();
    // With the whole text selected, the user's next typing replaces the rejected value.
    if (auto* e = qobject_cast<QLineEdit*>(m_last)) e->selectAll();
    throw ExchangeFailed{};
}

void DataExchange::failWith(const QString& text) {
    // Fail always throws, so code after a failWith call runs only when the check has passed.
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    Fail();
}

void DataExchange::Text(int id, QString& value) {
    QWidget* w = control(id);
    if (!w) return;
    if (m_bSaveAndValidate)
        value = WidgetText(w);
    else
        showText(w, value);
}

void DataExchange::Text(int id, std::uint32_t& value) {
    QWidget* w = control(id);
    if (!w) return;
    if (!m_bSaveAndValidate) {
        showText(w, QString::number(value));
        return;
    }
    qint64 v = 0;
    // The second test catches 4294967296, the one value the scan lets through that does not fit.
    if (!scanInteger(WidgetText(w), false, v) || v > qint64(std::numeric_limits<std::uint32_t>::max()))
        failWith(ddx::kPositiveInteger);
    value = std::uint32_t(v);
}

void DataExchange::Text(int id, std::int32_t& value) {
    QWidget* w = control(id);
    if (!w) return;
    if (!m_bSaveAndValidate) {
        showText(w, QString::number(value));
        return;
    }
    qint64 v = 0;
    if (!scanInteger(WidgetText(w), true, v) || v > std::numeric_limits<std::int32_t>::max() ||
        v < std::numeric_limits<std::int32_t>::min())
        failWith(ddx::kInteger);
    // Assigned only after every check, so a rejected entry leaves the variable as it was.
    value = std::int32_t(v);
}

void DataExchange::Text(int id, double& value) {
    QWidget* w = control(id);
    if (!w) return;
    if (!m_bSaveAndValidate) {
        // Fifteen significant digits show 0.1 as "0.1", where seventeen would give
        // 0.10000000000000001. Finer digits are lost if the text is read back.
        showText(w, QString::number(value, 'g', 15));
        return;
    }
    bool ok = false;
    const double v = WidgetText(w).trimmed().toDouble(&ok);
    if (!ok) failWith(ddx::kNumber);
    value = v;
}

void DataExchange::MaxChars(int id, const QString& value, int count) {
    // Looked up in both directions: saving needs it only as the place where Fail puts the focus.
    QWidget* w = control(id);
    if (m_bSaveAndValidate) {
        // The edit's limit does not bind text set by the program, so a value can still be too long
        // when saved.
        if (value.size() > count) failWith(ddx::kMaxChars.arg(count));
        return;
    }
    if (auto* e = qobject_cast<Edit*>(w))
        e->SetLimitText(count);
    else if (auto* m = qobject_cast<MultiEdit*>(w))
        m->SetLimitText(count);
}

void DataExchange::MinMaxInt(std::int32_t value, std::int32_t low, std::int32_t high) {
    // Checked only when saving; a value out of range is still shown on loading.
    if (m_bSaveAndValidate && (value < low || value > high)) failWith(ddx::kIntegerRange.arg(low).arg(high));
}

void DataExchange::MinMaxUInt(std::uint32_t value, std::uint32_t low, std::uint32_t high) {
    if (m_bSaveAndValidate && (value < low || value > high)) failWith(ddx::kIntegerRange.arg(low).arg(high));
}

void DataExchange::Check(int id, int& value) {
    auto* box = qobject_cast<QAbstractButton*>(control(id));
    if (!box) return;
    if (m_bSaveAndValidate)
        value = box->isChecked() ? 1 : 0;
    else
        box->setChecked(value == 1);
}

void DataExchange::Radio(int id, int& value) {
    auto* first = qobject_cast<QRadioButton*>(control(id));
    if (!first) return;
    // The run: radio buttons of the same parent, in creation order, from the first to the
    // control before the next group start.
    std::vector<QRadioButton*> run;
    bool inRun = false;
    // Qt reorders this list when a sibling is raised or lowered, which would change the numbering
    // of the run.
    for (QObject* child : first->parentWidget()->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        // The first button is tested before the group-start property because it may carry that
        // property itself and would otherwise end its own run.
        if (w == first) {
            inRun = true;
        } else if (inRun && w->property("tavrinGroupStart").toBool()) {
            break;
        }
        if (!inRun) continue;
        // Other controls inside the run are passed over and take no number: with radio, radio,
        // label, radio, the last one is 2.
        if (auto* r = qobject_cast<QRadioButton*>(w)) run.push_back(r);
    }
    if (m_bSaveAndValidate) {
        value = -1;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (run[i]->isChecked()) {
                value = int(i);
                break;
            }
        return;
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        // SetCheck can clear a button in an exclusive group, where plain setChecked(false) has no
        // effect, so a value of -1 leaves the run with nothing checked.
        if (auto* r = qobject_cast<RadioButton*>(run[i]))
            r->SetCheck(int(i) == value ? BST_CHECKED : BST_UNCHECKED);
        else
            run[i]->setChecked(int(i) == value);
    }
}

void DataExchange::CBString(int id, QString& value) {
    auto* combo = qobject_cast<ComboBox*>(control(id));
    if (!combo) return;
    if (m_bSaveAndValidate)
        value = combo->GetCurSel() >= 0 ? combo->GetLBText(combo->GetCurSel()) : QString();
    else
        combo->SelectString(-1, value);
}

void DataExchange::CBStringExact(int id, QString& value) {
    auto* combo = qobject_cast<ComboBox*>(control(id));
    if (!combo) return;
    if (m_bSaveAndValidate) {
        value = combo->GetCurSel() >= 0 ? combo->GetLBText(combo->GetCurSel()) : QString();
        return;
    }
    // Unlike CBString, the whole text must match, apart from case.
    const int found = combo->FindStringExact(-1, value);
    if (found >= 0) combo->SetCurSel(found);
}

void DataExchange::CBIndex(int id, int& value) {
    auto* combo = qobject_cast<ComboBox*>(control(id));
    if (!combo) return;
    if (m_bSaveAndValidate)
        value = combo->GetCurSel();
    else
        combo->SetCurSel(value);
}

void DataExchange::LBString(int id, QString& value) {
    auto* list = qobject_cast<ListBox*>(control(id));
    if (!list) return;
    if (m_bSaveAndValidate) {
        const int sel = list->GetCurSel();
        value = sel >= 0 ? list->GetText(sel) : QString();
        return;
    }
    // Takes the first entry from the top that begins with the value; without one the selection
    // stays as it was.
    for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetText(i).startsWith(value, Qt::CaseInsensitive)) {
            list->SetCurSel(i);
            return;
        }
}

void DataExchange::LBIndex(int id, int& value) {
    auto* list = qobject_cast<ListBox*>(control(id));
    if (!list) return;
    if (m_bSaveAndValidate)
        value = list->GetCurSel();
    else
        list->SetCurSel(value);
}

// When loading, an invalid date is ignored and the picker goes on showing its earlier one.
void DataExchange::DateTime(int id, OleDateTime& value) {
    auto* picker = qobject_cast<DateTimeCtrl*>(control(id));
    if (!picker) return;
    if (m_bSaveAndValidate)
        picker->GetTime(value);
    else
        picker->SetTime(value);
}

}  // namespace platform::ui

namespace platform::ui {

bool Dialog::UpdateData(bool saveAndValidate) {
    // A counter, so that a nested UpdateData does not end the outer exchange's mark when it
    // finishes.
    ++m_exchangeDepth;
    DataExchange dx(*this, saveAndValidate);
    bool ok = true;
    try {
        DoDataExchange(dx);
    } catch (const ExchangeFailed&) {
        // Values stored before the failing control keep their new contents; later ones are not
        // read.
        ok = false;
    }
    --m_exchangeDepth;
    return ok;
}

}  // namespace platform::ui
