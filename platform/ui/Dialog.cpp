/*
 * Builds dialogs from registered templates and runs them with Win32-style messages on top of Qt. A
 * dialog starts with just a caption and size; Create or DoModal then registers its window handle,
 * makes the controls and calls OnInitDialog, which loads the members into them. Clicks, keys,
 * timers and the close box are turned into messages or command ids that meet in WindowProc, where
 * registered handlers come before the built-in behaviour. EndDialog stores the result that DoModal
 * returns and ends the loop if one is running. Process-wide hooks can replace the modal loop and
 * the help viewer.
 */
#include "platform/ui/Dialog.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>

#include "platform/ui/Controls.h"
#include "platform/ui/Controls_p.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shell.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/win/Window.h"

namespace platform::ui {

namespace {

// Constructed on first use, so a template can be registered even while other static objects are
// still being initialised.
QHash<int, DialogTemplate>& templates() {
    static QHash<int, DialogTemplate> all;
    return all;
}

Dialog::ModalScript& modalScript() {
    static Dialog::ModalScript script;
    return script;
}

}  // namespace

// A second template with the same id replaces the first.
void registerTemplate(const DialogTemplate& dialogTemplate) {
    templates().insert(dialogTemplate.id, dialogTemplate);
}

// Returns a pointer into the table, or null for an unknown id. Use it before registering further
// templates, since an insertion may move or overwrite the entry.
const DialogTemplate* findTemplate(int id) {
    auto it = templates().constFind(id);
    return it == templates().constEnd() ? nullptr : &*it;
}

// Converts with 6 pixels per 4 horizontal units and 13 per 8 vertical ones, in integer arithmetic
// that drops the fraction: a width of 7 gives 42 / 4 = 10, a height of 14 gives 182 / 8 = 22.
// Position and size are rounded separately, so x = 1 with width 1 ends at 1 + 1 = 2, although 2
// units alone convert to 3.
QRect dluToPixels(const QRect& dlu) {
    const int x = dlu.x() * 6 / 4, y = dlu.y() * 13 / 8;
    const int w = dlu.width() * 6 / 4, h = dlu.height() * 13 / 8;
    return {x, y, w, h};
}

QSize dluToPixels(const QSize& dlu) { return {dlu.width() * 6 / 4, dlu.height() * 13 / 8}; }

// Until Create or DoModal has run, the template's controls don't exist and GetDlgItem can't find
// them. An unregistered id leaves a dialog without caption, size or controls from a template.
Dialog::Dialog(int templateId, QWidget* parent) : QDialog(parent), m_templateId(templateId) {
    if (const DialogTemplate* t = findTemplate(templateId)) {
        setWindowTitle(t->caption);
        if (t->dlu.isValid()) resize(dluToPixels(t->dlu));
    }
}

Dialog::~Dialog() = default;

// Gives the dialog its window handle once; later calls return at once. A top-level dialog gets
// parent 0, an embedded one the nearest enclosing Dialog that already has a handle, so the outer
// dialog has to be registered first to be found.
void Dialog::registerWindow() {
    if (m_window) return;
    platform::win::HWND parent = 0;
    for (QWidget* w = isWindow() ? nullptr : parentWidget(); w; w = w->parentWidget())
        if (auto* d = qobject_cast<Dialog*>(w); d && d->GetSafeHwnd()) {
            parent = d->GetSafeHwnd();
            break;
        }
    m_window = std::make_unique<platform::win::Window>(QStringLiteral("#32770"), windowTitle(), parent);
    m_window->setHandler([this](platform::win::HWND, platform::win::UINT message, WPARAM wParam,
                                LPARAM lParam) { return WindowProc(message, wParam, lParam); });
    // Visibility runs both ways: a show request on the handle goes through setVisible, and
    // showEvent and hideEvent report the widget's real state back.
    m_window->setShowHandler([this](bool show) { setVisible(show); });
    m_window->setVisible(isVisible());
    // The handle took a copy of the title when it was made, so later changes have to be passed on.
    connect(this, &QWidget::windowTitleChanged, this, [this](const QString& title) {
        if (m_window) m_window->setCaption(title);
    });
}

HWND Dialog::GetSafeHwnd() const { return m_window ? m_window->handle() : 0; }

void Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_window) m_window->setVisible(true);
}

void Dialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (m_window) m_window->setVisible(false);
}

// Makes the controls in template order, then groups the radio buttons in a second pass, because
// the buttons must exist before they can join a group.
void Dialog::createWindow() {
    const DialogTemplate* t = findTemplate(m_templateId);
    if (!t) return;
    for (const ControlSpec& spec : t->controls) createControl(spec);
    // Radio runs: from a group start to the next group start.
    QButtonGroup* group = nullptr;
    // With radio A (group start), radio B, a static (group start) and radio C, A and B share one
    // group and C gets another: the static clears the current group although it is no radio
    // itself. Without separate groups, Qt would treat all radios under the same parent as one
    // exclusive set.
    for (const ControlSpec& spec : t->controls) {
        if (spec.style & Group) group = nullptr;
        if (spec.kind != ControlKind::Radio) continue;
        if (!group) group = new QButtonGroup(this);
        if (auto* r = item<QRadioButton>(spec.id)) group->addButton(r);
    }
}

// Makes the widget for one template entry without a parent, sets its styles, then hands it to
// addControl for parent, id and position. The buddy search at the end compares addresses, so a
// template entry must be passed by reference from the template itself, not as a copy.
QWidget* Dialog::createControl(const ControlSpec& spec) {
    QWidget* w = nullptr;
    switch (spec.kind) {
        case ControlKind::Static: {
            auto* s = new StaticText;
            s->setText(spec.text);
            if (spec.style & Center) s->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // Right alignment replaces centring when both styles are given.
            if (spec.style & RightAlign) s->setAlignment(Qt::AlignRight | Qt::AlignTop);
            w = s;
            break;
        }
        case ControlKind::Frame:
            w = new QWidget;
            break;
        case ControlKind::GroupBox: {
            auto* g = new GroupBox;
            g->setTitle(spec.text);
            w = g;
            break;
        }
        case ControlKind::Edit: {
            auto* e = new Edit;
            e->setText(spec.text);
            e->SetLimitText(spec.limit);
            e->SetReadOnly(spec.style & ReadOnly);
            e->SetPassword(spec.style & Password);
            e->SetDigitsOnly(spec.style & Number);
            if (spec.style & RightAlign) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = e;
            break;
        }
        case ControlKind::MultiEdit: {
            auto* e = new MultiEdit;
            e->setPlainText(spec.text);
            e->SetLimitText(spec.limit);
            e->setReadOnly(spec.style & ReadOnly);
            w = e;
            break;
        }
        case ControlKind::PushButton:
        case ControlKind::DefPushButton: {
            auto* b = new Button;
            b->setText(spec.text);
            if (spec.kind == ControlKind::DefPushButton) {
                b->setDefault(true);
                // Enter sends this id from keyPressEvent; with several default buttons in a
                // template, the last one made counts.
                m_defaultId = spec.id;
            }
            w = b;
            break;
        }
        case ControlKind::CheckBox: {
            auto* c = new CheckBox;
            c->setText(spec.text);
            w = c;
            break;
        }
        case ControlKind::Radio: {
            auto* r = new RadioButton;
            r->setText(spec.text);
            w = r;
            break;
        }
        case ControlKind::ComboDropList: {
            auto* c = new ComboBox;
            c->SetSorted(spec.style & Sorted);
            w = c;
            break;
        }
        case ControlKind::ListBox: {
            auto* l = new ListBox;
            l->SetSorted(spec.style & Sorted);
            l->SetMultipleSelection(spec.style & MultiSelect);
            w = l;
            break;
        }
        case ControlKind::ListCtrl: {
            auto* l = new ListCtrl;
            l->SetSingleSelection(spec.style & SingleSelect);
            w = l;
            break;
        }
        case ControlKind::Tree: {
            auto* t = new TreeCtrl;
            t->SetCheckBoxes(spec.style & CheckBoxes);
            w = t;
            break;
        }
        case ControlKind::CheckTree:
            w = new CheckTree;
            break;
        case ControlKind::DateTime:
        case ControlKind::Time: {
            auto* d = new DateTimeCtrl(
                nullptr, spec.kind == ControlKind::Time ? DateTimeCtrl::Time : DateTimeCtrl::ShortDate);
            if (spec.style & RightAlign) d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            w = d;
            break;
        }
        case ControlKind::UpDown:
            w = new UpDown;
            break;
        case ControlKind::RichEdit:
            w = new RichEdit;
            break;
    }
    // Marks where a radio run begins; SubclassDlgItem carries the mark over to a replacement
    // control.
    if (spec.style & Group) w->setProperty("tavrinGroupStart", true);
    QRect at = dluToPixels(spec.dlu);
    // A drop-down list's template height includes its list: the control itself is one line.
    if (auto* combo = qobject_cast<ComboBox*>(w)) {
        const int line = combo->sizeHint().height();
        // A template height of 80 units is 130 pixels; if one line takes 24, the list gets the
        // remaining 106 and the control itself is 24 high.
        combo->SetDroppedHeight(at.height() - line);
        at.setHeight(line);
    }
    addControl(spec.id, w, at);
    // Hiding has to follow addControl, which shows each control it adds.
    if (spec.style & Disabled) w->setEnabled(false);
    if (spec.style & Hidden) w->hide();
    // An up-down takes the control before it as its buddy, as the auto-buddy style does.
    if (auto* spin = qobject_cast<UpDown*>(w)) {
        const DialogTemplate* t = findTemplate(m_templateId);
        if (t) {
            const ControlSpec* previous = nullptr;
            // Stops at the entry itself, leaving previous on the one directly before it, or null
            // for the first.
            for (const ControlSpec& s : t->controls) {
                if (&s == &spec) break;
                previous = &s;
            }
            // A spec from outside the template runs the loop to its end and leaves previous on the
            // last control; the address range test rejects that case. Testing previous first also
            // keeps front() and back() from being called on an empty list.
            if (previous && &spec >= &t->controls.front() && &spec <= &t->controls.back())
                spin->SetBuddy(item<Edit>(previous->id));
        }
    }
    return w;
}

// Qt hides a widget when its parent changes, hence the explicit show(). Ids 0, -1 and 0xFFFF may
// be shared by many controls, so they stay out of the index; for other ids, a later control with
// the same id takes over the entry.
QWidget* Dialog::addControl(int id, QWidget* control, const QRect& pixels) {
    control->setParent(this);
    setControlId(control, id);
    if (pixels.isValid()) control->setGeometry(pixels);
    control->show();
    if (id != 0 && id != -1 && id != 0xFFFF) m_controls.insert(id, control);
    return control;
}

// Replaces the control of that id with another widget that takes over its text, place, look and
// state, then deletes the old one. Pointers to the old control are invalid afterwards. Returns
// false, with nothing changed, when the id has no control, the new control is null or both are the
// same widget.
bool Dialog::SubclassDlgItem(int id, QWidget* control) {
    QWidget* old = GetDlgItem(id);
    if (!old || !control || old == control) return false;
    // The text is there before the control is: taking it over notifies no one.
    control->setParent(nullptr);
    SetWidgetText(control, WidgetText(old));
    control->setParent(old->parentWidget());
    setControlId(control, id);
    control->setGeometry(old->geometry());
    control->setFont(old->font());
    control->setToolTip(old->toolTip());
    if (old->property("tavrinGroupStart").toBool()) control->setProperty("tavrinGroupStart", true);
    // Type-specific settings are copied when both widgets are of the type; otherwise the new
    // control keeps its own.
    if (auto* from = qobject_cast<Edit*>(old), *to = qobject_cast<Edit*>(control); from && to) {
        to->SetLimitText(from->GetLimitText());
        to->SetDigitsOnly(from->digitsOnly());
        to->setReadOnly(from->isReadOnly());
        to->setEchoMode(from->echoMode());
        to->setAlignment(from->alignment());
    }
    if (auto* from = qobject_cast<QLabel*>(old), *to = qobject_cast<QLabel*>(control); from && to)
        to->setAlignment(from->alignment());
    if (auto* from = qobject_cast<ListCtrl*>(old), *to = qobject_cast<ListCtrl*>(control); from && to)
        to->setSelectionMode(from->selectionMode());
    if (auto* from = qobject_cast<TreeCtrl*>(old), *to = qobject_cast<TreeCtrl*>(control); from && to)
        to->SetCheckBoxes(from->HasCheckBoxes());
    // An up-down bound to the old control is moved to the new one before the old is deleted.
    for (QObject* child : children())
        if (auto* spin = qobject_cast<UpDown*>(child); spin && spin->GetBuddy() == old)
            spin->SetBuddy(qobject_cast<Edit*>(control));
    // The new control goes directly behind the old one in tab order and stacking, so it holds that
    // place once the old is gone. Both steps need the old control still alive.
    QWidget::setTabOrder(old, control);
    control->stackUnder(old);
    control->setEnabled(ownEnabled(old));
    // Uses isHidden rather than isVisible, because a control in a dialog not yet on screen is not
    // visible even when it is meant to be shown.
    control->setVisible(!old->isHidden());
    m_controls.insert(id, control);
    delete old;
    return true;
}

// Groups radios by a list of ids instead of template order. Ids without a radio button are
// skipped, and the first one found gets the group mark: if 10 is missing from 10, 11, 12, the mark
// goes to 11.
void Dialog::groupRadios(const std::vector<int>& ids) {
    auto* group = new QButtonGroup(this);
    bool first = true;
    for (int id : ids)
        if (auto* r = item<QRadioButton>(id)) {
            group->addButton(r);
            if (first) r->setProperty("tavrinGroupStart", true);
            first = false;
        }
}

// Looks in the index first, then among the direct children, which also finds controls that carry
// an id but were not added through addControl. Null when there is none.
QWidget* Dialog::GetDlgItem(int id) const {
    if (QWidget* w = m_controls.value(id)) return w;
    for (QObject* child : children())
        if (auto* w = qobject_cast<QWidget*>(child); w && controlId(w) == id) return w;
    return nullptr;
}

// A null widget fails each cast and gives an empty string, so GetDlgItemText can pass on a failed
// lookup unchecked.
QString WidgetText(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    return {};
}

QString Dialog::GetDlgItemText(int id) const { return WidgetText(GetDlgItem(id)); }

// Edit is tried before QLineEdit so that setText is called through the Edit type; QLineEdit's own
// is not virtual. A null widget or a type without a branch, such as a combo box, is left alone.
void SetWidgetText(QWidget* w, const QString& text) {
    if (auto* e = qobject_cast<Edit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w))
        e->setPlainText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

void Dialog::SetDlgItemText(int id, const QString& text) { SetWidgetText(GetDlgItem(id), text); }

// Qt ignores setChecked(false) on the checked button of an exclusive group, so a RadioButton goes
// through its own SetCheck. For other buttons, any value but BST_CHECKED unchecks.
void Dialog::CheckDlgButton(int id, int check) {
    if (auto* r = item<RadioButton>(id))
        r->SetCheck(check);
    else if (auto* b = item<QAbstractButton>(id))
        b->setChecked(check == BST_CHECKED);
}

// A missing button counts as unchecked.
int Dialog::IsDlgButtonChecked(int id) const {
    auto* b = item<QAbstractButton>(id);
    return b && b->isChecked() ? BST_CHECKED : BST_UNCHECKED;
}

// Both ends of the range are included. With 100 to 102 and 101 to check, 100 and 102 are cleared
// and 101 is set; a checkId outside the range clears them all.
void Dialog::CheckRadioButton(int firstId, int lastId, int checkId) {
    for (int id = firstId; id <= lastId; ++id)
        CheckDlgButton(id, id == checkId ? BST_CHECKED : BST_UNCHECKED);
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(enable);
}

void Dialog::ShowDlgItem(int id, bool show) {
    if (QWidget* w = GetDlgItem(id)) w->setVisible(show);
}

int Dialog::MessageBox(const QString& text, const QString& caption, unsigned style) {
    // The qualified name is needed: unqualified, the lookup would stop at this member function.
    return platform::ui::MessageBox(this, text, caption, style);
}

// Sets up a modeless or embedded dialog without showing it. Returns false if it was already set
// up, whether by Create or by DoModal.
bool Dialog::Create(QWidget* parent) {
    if (m_created) return false;
    // Must come before registerWindow, which looks for the parent handle through the widget's
    // ancestors. Qt::Widget makes the dialog an embedded child instead of a window of its own.
    if (parent) setParent(parent, Qt::Widget);
    m_created = true;
    registerWindow();
    createWindow();
    OnInitDialog();
    Q_EMIT initialised();
    return true;
}

// Runs the dialog and returns the code given to EndDialog, or IDCANCEL if the run ends without
// one. Controls are made and OnInitDialog is called on the first run; a later run reuses the
// dialog as it was left.
int Dialog::DoModal() {
    m_ended = false;
    m_endCode = IDCANCEL;
    if (!m_created) {
        m_created = true;
        registerWindow();
        createWindow();
        OnInitDialog();
        Q_EMIT initialised();
    }
    if (m_ended) return m_endCode;  // ended from its own initialisation
    // Works on a copy, so the script may install another one while it runs. A script that returns
    // without ending the dialog counts as a cancel.
    if (ModalScript script = modalScript()) {
        script(*this);
        return m_ended ? m_endCode : IDCANCEL;
    }
    m_inLoop = true;
    runModalLoop();
    m_inLoop = false;
    return m_endCode;
}

void Dialog::runModalLoop() { exec(); }

void Dialog::endModalLoop(int code) { done(code); }

// Stores the code before leaving the loop, because DoModal returns m_endCode and not the loop's
// own result. Called from OnInitDialog, no loop is running yet: the dialog is hidden and DoModal
// returns the code without ever starting one.
void Dialog::EndDialog(int code) {
    m_endCode = code;
    m_ended = true;
    if (m_inLoop)
        endModalLoop(code);
    else
        hide();
}

namespace {
// Not owned: whoever sets the main window must reset it before that window is destroyed, since
// showHelp calls through the pointer.
Dialog*& mainWindowStore() {
    static Dialog* window = nullptr;
    return window;
}
QString& helpFileStore() {
    static QString path;
    return path;
}
}  // namespace

void Dialog::setMainWindow(Dialog* window) { mainWindowStore() = window; }
Dialog* Dialog::mainWindow() { return mainWindowStore(); }
void Dialog::setHelpFile(const QString& path) { helpFileStore() = path; }
QString Dialog::helpFile() { return helpFileStore(); }

// The help context is this dialog's own, but the request goes out through the main window, or
// failing that the top-level dialog or this one.
void Dialog::showHelp() {
    Dialog* target = mainWindow();
    if (!target) target = qobject_cast<Dialog*>(window());
    if (!target) target = this;
    target->HtmlHelp(helpContext(), HH_HELP_CONTEXT);
}

namespace {
Dialog::HelpHandler& helpHandler() {
    static Dialog::HelpHandler handler;
    return handler;
}
}  // namespace

// Returns the former handler so that the caller can put it back; an empty handler restores the
// default route.
Dialog::HelpHandler Dialog::setHelpHandler(HelpHandler handler) {
    HelpHandler previous = std::move(helpHandler());
    helpHandler() = std::move(handler);
    return previous;
}

// The desktop has no viewer that opens a compiled help file at a topic: the file itself opens.
bool Dialog::CallHtmlHelp(QWidget* window, const QString& file, unsigned command, quintptr topic) {
    // An installed handler decides alone, and it alone receives the topic. Otherwise the path must
    // be set and exist before Shell::open is tried. Failure on either route shows the message and
    // returns false.
    const bool opened = helpHandler() ? helpHandler()(window, file, command, topic)
                                      : !file.isEmpty() && QFileInfo::exists(file) && Shell::open(file);
    if (!opened) AfxMessageBox(kHelpFailedText);
    return opened;
}

void Dialog::HtmlHelp(quintptr data, unsigned command) { CallHtmlHelp(window(), helpFile(), command, data); }

HiddenDialog::HiddenDialog(int templateId, QWidget* parent) : Dialog(templateId, parent) {}

// Drops every request to show, including those arriving through the window handle, while hiding
// still works.
void HiddenDialog::setVisible(bool visible) {
    if (!visible) Dialog::setVisible(false);
}

// QDialog::exec would show the dialog, so a plain event loop holds DoModal instead. The loop lives
// on the stack, and clearing m_loop afterwards keeps endModalLoop from using a dead one.
void HiddenDialog::runModalLoop() {
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

void HiddenDialog::endModalLoop(int) {
    if (m_loop) m_loop->exit();
}

// An override that skips this leaves the controls without the members' values, unless it calls
// UpdateData(false) itself. Create and DoModal ignore the result.
bool Dialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

// When a field fails, the dialog stays open and no end code is set.
void Dialog::OnOK() {
    if (!UpdateData(true)) return;
    EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

void Dialog::DoDataExchange(DataExchange&) {}

// One handler per pair of id and code; registering again replaces it. A handler for IDOK or
// IDCANCEL with BN_CLICKED runs instead of OnOK or OnCancel.
void Dialog::onCommand(int id, int code, CommandHandler handler) {
    m_commands[{id, code}] = std::move(handler);
}

void Dialog::onNotify(int id, int code, NotifyHandler handler) {
    m_notifies[{id, code}] = std::move(handler);
}

void Dialog::onMessage(unsigned message, MessageHandler handler) { m_messages[message] = std::move(handler); }

// Commands and notifications go straight to their own tables, so an onMessage handler for
// WM_COMMAND or WM_NOTIFY is not consulted. For timer, close and system commands a registered
// handler replaces the default method. Other messages without a handler return 0.
LRESULT Dialog::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            OnCommand(wParam, lParam);
            return 0;
        case WM_NOTIFY: {
            LRESULT result = 0;
            OnNotify(wParam, lParam, &result);
            return result;
        }
        case WM_TIMER:
            if (auto it = m_messages.find(message); it != m_messages.end()) return it->second(wParam, lParam);
            OnTimer(unsigned(wParam));
            return 0;
        case WM_CLOSE:
            if (auto it = m_messages.find(message); it != m_messages.end()) return it->second(wParam, lParam);
            onCloseBox();
            return 0;
        case WM_SYSCOMMAND:
            if (auto it = m_messages.find(message); it != m_messages.end()) return it->second(wParam, lParam);
            OnSysCommand(unsigned(wParam));
            return 0;
        default:
            break;
    }
    if (auto it = m_messages.find(message); it != m_messages.end()) return it->second(wParam, lParam);
    return 0;
}

bool Dialog::OnCommand(WPARAM wParam, LPARAM lParam) {
    // The low 16 bits hold the id and the next 16 the code: 328681 is 5 * 65536 + 1001, so id 1001
    // with code 5. An id of -1 arrives as 65535.
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // A control's notifications are not taken while the data exchange runs.
    if (lParam != 0 && m_exchangeDepth > 0) return true;
    if (auto it = m_commands.find({id, code}); it != m_commands.end()) {
        // The copy keeps the running handler alive if it registers a new one for the same id and
        // code.
        CommandHandler handler = it->second;
        handler();
        return true;
    }
    if (code == BN_CLICKED) {
        if (id == IDOK) {
            OnOK();
            return true;
        }
        if (id == IDCANCEL) {
            OnCancel();
            return true;
        }
    }
    return false;
}

// True means handled. During an exchange the result is left as the caller set it, which is 0 from
// WindowProc.
bool Dialog::OnNotify(WPARAM, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header) return false;
    if (m_exchangeDepth > 0) return true;
    if (auto it = m_notifies.find({int(header->idFrom), header->code}); it != m_notifies.end()) {
        NotifyHandler handler = it->second;
        *result = handler(header);
        return true;
    }
    return false;
}

// Runs the command at once, on the same path as a real click. If no control has the id, lParam is
// 0 and the command still goes out, so Escape works in a dialog without a Cancel button.
void Dialog::dispatchCommand(int id, int code) {
    QWidget* control = GetDlgItem(id);
    WindowProc(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
}

unsigned Dialog::SetTimer(unsigned id, unsigned milliseconds) {
    // A new id starts with a null pointer here. A known id keeps its QTimer and connection and
    // restarts with the new interval, so one timeout doesn't arrive twice.
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, id] { WindowProc(WM_TIMER, id, 0); });
    }
    timer->start(int(milliseconds));
    return id;
}

// Stops the timer but keeps it for the next SetTimer. Returns true for any id set before, even if
// it is already stopped.
bool Dialog::KillTimer(unsigned id) {
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return false;
    it->second->stop();
    return true;
}

void Dialog::OnTimer(unsigned) {}

void Dialog::keyPressEvent(QKeyEvent* event) {
    // A child dialog (a page) leaves Esc, Enter and F1 to the window it sits in.
    if (!isWindow()) {
        event->ignore();
        return;
    }
    // Must come before the modifier test below, which would pass Alt+Space on to QDialog.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::AltModifier) {
        ShowSystemMenu();
        return;
    }
    // Shift and keypad are let through because Enter on the numeric pad carries the keypad
    // modifier. Ctrl+Enter, for example, goes to QDialog instead of the default button.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) {
        QDialog::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_F1:
            showHelp();
            return;
        case Qt::Key_Escape:
            // A disabled Cancel button takes no Escape either.
            if (QWidget* cancel = GetDlgItem(IDCANCEL); cancel && !cancel->isEnabled()) return;
            dispatchCommand(IDCANCEL);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            QWidget* button = GetDlgItem(m_defaultId);
            // A default button that is there but disabled takes no Enter.
            if (button && (!button->isEnabled())) return;
            dispatchCommand(m_defaultId);
            return;
        }
        default:
            QDialog::keyPressEvent(event);
    }
}

// Closing ends up as an IDCANCEL command, so an OnCancel that doesn't call EndDialog keeps the
// dialog open. OnSysCommand is called directly here, without asking a WM_SYSCOMMAND handler.
void Dialog::onCloseBox() { OnSysCommand(SC_CLOSE); }

// Made on first use. Each action carries its command id as data, which is how entries from
// AppendSystemMenu reach OnSysCommand.
QMenu* Dialog::GetSystemMenu() {
    if (!m_systemMenu) {
        m_systemMenu = new QMenu(this);
        m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
        QAction* close = m_systemMenu->addAction(tr("&Close"));
        close->setData(SC_CLOSE);
        // setCloseDisabled updates a menu that exists, so an earlier setting has to be applied
        // here.
        close->setEnabled(!m_closeDisabled);
        connect(m_systemMenu, &QMenu::triggered, this, [this](QAction* action) {
            // Queued, as WM_SYSCOMMAND arrives after the menu has closed.
            const unsigned command = action->data().toUInt();
            QMetaObject::invokeMethod(
                this, [this, command] { OnSysCommand(command); }, Qt::QueuedConnection);
        });
    }
    return m_systemMenu;
}

void Dialog::AppendSystemMenu(unsigned id, const QString& text) {
    GetSystemMenu()->addAction(text)->setData(id);
}

void Dialog::AppendSystemMenuSeparator() { GetSystemMenu()->addSeparator(); }

// popup returns at once; the choice arrives later through the triggered signal.
void Dialog::ShowSystemMenu() { GetSystemMenu()->popup(mapToGlobal(QPoint(0, 0))); }

void Dialog::OnSize(unsigned, int, int) {}

void Dialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Minimised is tested first because a window can be minimised and maximised at the same time.
    const unsigned type = isMinimized() ? SIZE_MINIMIZED : isMaximized() ? SIZE_MAXIMIZED : SIZE_RESTORED;
    OnSize(type, event->size().width(), event->size().height());
}

// Affects the close box and the system menu. Escape and the Cancel button send IDCANCEL directly
// and keep working.
void Dialog::setCloseDisabled(bool disabled) {
    m_closeDisabled = disabled;
    if (m_systemMenu)
        for (QAction* action : m_systemMenu->actions())
            if (action->data().toUInt() == SC_CLOSE) action->setEnabled(!disabled);
}

void Dialog::OnSysCommand(unsigned command) {
    if (command == SC_CLOSE && !m_closeDisabled) dispatchCommand(IDCANCEL);
}

void Dialog::closeEvent(QCloseEvent* event) {
    if (m_ended) {
        event->accept();
        return;
    }
    // Qt must not close the window by itself: the request becomes a cancel command, and EndDialog
    // takes the window down if OnCancel agrees.
    event->ignore();
    if (!m_closeDisabled) onCloseBox();
}

// Sends QDialog's own reject through the command path, so handlers and OnCancel see it. EndDialog
// finishes with done(), which calls neither reject nor accept, so this doesn't loop.
void Dialog::reject() { dispatchCommand(IDCANCEL); }

void Dialog::accept() { dispatchCommand(IDOK); }

Dialog::ModalScript Dialog::setModalScript(ModalScript script) {
    ModalScript previous = std::move(modalScript());
    modalScript() = std::move(script);
    return previous;
}

// Replaces modal loops with the given steps, one per DoModal that gets that far, and records each
// dialog's template id and caption before its step runs. The installed script holds this object's
// address, so the object must stay in place until it is destroyed.
ScriptedModalRuns::ScriptedModalRuns(std::vector<Dialog::ModalScript> steps) : m_steps(std::move(steps)) {
    m_previous = Dialog::setModalScript([this](Dialog& dialog) {
        m_templates.push_back(dialog.templateId());
        m_captions.push_back(dialog.windowTitle());
        if (m_next < m_steps.size()) {
            // The index moves on before the step runs, so a dialog opened inside step 1 takes step
            // 2. Once the steps are used up, further dialogs are still recorded and return
            // IDCANCEL.
            Dialog::ModalScript step = m_steps[m_next++];
            step(dialog);
        }
    });
}

// Puts back the script found at construction, so nested objects must be destroyed in reverse
// order.
ScriptedModalRuns::~ScriptedModalRuns() { Dialog::setModalScript(std::move(m_previous)); }

}  // namespace platform::ui
