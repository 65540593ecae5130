/*
 * Shows modal message boxes in the Win32 manner on top of QMessageBox and turns the pressed button
 * back into an ID code. AfxMessageBox settles the icon and calls MessageBox, which settles the
 * caption and passes the call to the installed handler or, when there is none, to showReal. The
 * title and the handler are shared by the whole process. ScriptedMessageBoxes uses the same
 * handler slot: it keeps the handler it displaced and puts it back in its destructor, so nested
 * instances have to end in reverse order of creation.
 */
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/ui/Kit.h"
#include "platform/ui/Messages.h"
#include "platform/win/Window.h"

namespace platform::ui {

namespace {
// A function-local static is built on first use, so a static initialiser elsewhere can set the
// title without depending on initialisation order.
QString& titleStore() {
    static QString title;
    return title;
}
MessageBoxHandler& handlerStore() {
    static MessageBoxHandler handler;
    return handler;
}

// Only the button bits count: MB_YESNO | MB_ICONQUESTION masks to MB_YESNO and gives IDYES.
int firstButton(unsigned style) {
    switch (style & MB_TYPEMASK) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
    }
}

int showReal(const MessageBoxCall& call) {
    QMessageBox box(call.owner);
    box.setWindowTitle(call.caption);
    box.setText(call.text);
    switch (call.style & MB_ICONMASK) {
        case MB_ICONSTOP:
            box.setIcon(QMessageBox::Critical);
            break;
        case MB_ICONQUESTION:
            box.setIcon(QMessageBox::Question);
            break;
        case MB_ICONEXCLAMATION:
            box.setIcon(QMessageBox::Warning);
            break;
        case MB_ICONINFORMATION:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            box.setIcon(QMessageBox::NoIcon);
            break;
    }
    struct Button {
        int code;
        QMessageBox::StandardButton button;
    };
    // Order matters here: the first entry becomes the default button and the fallback result when
    // there is no Cancel.
    std::vector<Button> buttons;
    switch (call.style & MB_TYPEMASK) {
        case MB_OKCANCEL:
            buttons = {{IDOK, QMessageBox::Ok}, {IDCANCEL, QMessageBox::Cancel}};
            break;
        case MB_ABORTRETRYIGNORE:
            buttons = {{IDABORT, QMessageBox::Abort},
                       {IDRETRY, QMessageBox::Retry},
                       {IDIGNORE, QMessageBox::Ignore}};
            break;
        case MB_YESNOCANCEL:
            buttons = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}, {IDCANCEL, QMessageBox::Cancel}};
            break;
        case MB_YESNO:
            buttons = {{IDYES, QMessageBox::Yes}, {IDNO, QMessageBox::No}};
            break;
        case MB_RETRYCANCEL:
            buttons = {{IDRETRY, QMessageBox::Retry}, {IDCANCEL, QMessageBox::Cancel}};
            break;
        default:
            buttons = {{IDOK, QMessageBox::Ok}};
            break;
    }
    QMessageBox::StandardButtons set;
    for (const Button& b : buttons) set |= b.button;
    box.setStandardButtons(set);
    box.setDefaultButton(buttons.front().button);
    const bool cancellable = (call.style & MB_TYPEMASK) == MB_OKCANCEL ||
                             (call.style & MB_TYPEMASK) == MB_YESNOCANCEL ||
                             (call.style & MB_TYPEMASK) == MB_RETRYCANCEL;
    if (cancellable)
        box.setEscapeButton(QMessageBox::Cancel);
    else if ((call.style & MB_TYPEMASK) == MB_OK)
        box.setEscapeButton(QMessageBox::Ok);
    // The box is a window of the window layer too, found by its caption: WM_COMMAND with a
    // button's id presses that button, WM_CLOSE the escape button, as on the desktop.
    platform::win::Window window(QStringLiteral("#32770"), call.caption);
    // The lambda holds box and buttons by reference; window is declared after both and so is
    // destroyed before them. A code that the box does not offer matches no entry and is ignored.
    window.setHandler(
        [&](platform::win::HWND, platform::win::UINT message, WPARAM wParam, LPARAM) -> LRESULT {
            if (message == WM_COMMAND) {
                for (const Button& b : buttons)
                    if (b.code == LOWORD(wParam))
                        if (QAbstractButton* pressed = box.button(b.button)) pressed->click();
            } else if (message == WM_CLOSE) {
                if (QAbstractButton* escape = box.escapeButton()) escape->click();
            }
            return 0;
        });
    // exec() blocks in its own event loop, so the window has to be visible before it for messages
    // to find the box while it is open.
    window.setVisible(true);
    box.exec();
    window.setVisible(false);
    const auto clicked = box.standardButton(box.clickedButton());
    for (const Button& b : buttons)
        if (b.button == clicked) return b.code;
    // Reached when the box ended without one of its listed buttons: an OK/Cancel box reports
    // IDCANCEL, a Yes/No box IDYES.
    return cancellable ? IDCANCEL : buttons.front().code;
}
}  // namespace

void setProgramTitle(const QString& title) { titleStore() = title; }
QString programTitle() { return titleStore(); }

// The caption is resolved before the handler is consulted, so a handler sees the program's title
// and not an empty string.
int MessageBox(QWidget* owner, const QString& text, const QString& caption, unsigned style) {
    MessageBoxCall call{text, caption.isEmpty() ? programTitle() : caption, style, owner};
    if (handlerStore()) return handlerStore()(call);
    return showReal(call);
}

int AfxMessageBox(const QString& text, unsigned style) {
    // The framework gives a box without an icon of its own the icon that fits its buttons.
    if ((style & MB_ICONMASK) == 0) {
        switch (style & MB_TYPEMASK) {
            case MB_OK:
            case MB_OKCANCEL:
                style |= MB_ICONEXCLAMATION;
                break;
            case MB_YESNO:
            case MB_YESNOCANCEL:
                style |= MB_ICONQUESTION;
                break;
            default:
                break;
        }
    }
    return MessageBox(QApplication::activeWindow(), text, programTitle(), style);
}

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler) {
    // The moved-from slot is left in an unspecified state, so it must be assigned again straight
    // away.
    MessageBoxHandler previous = std::move(handlerStore());
    handlerStore() = std::move(handler);
    return previous;
}

// The handler captures this, which is why the object can't be copied. With the script {IDNO}, a
// first Yes/No box returns IDNO and a second one IDYES. Codes added later by answer() are still
// used, since the size is checked at each call.
ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<int> answers) : m_answers(std::move(answers)) {
    m_previous = setMessageBoxHandler([this](const MessageBoxCall& call) {
        m_calls.push_back(call);
        if (m_next < m_answers.size()) return m_answers[m_next++];
        return firstButton(call.style);
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes() { setMessageBoxHandler(std::move(m_previous)); }

// Lists the texts recorded since the last clear(), in the order shown; clear() does not rewind the
// script.
QStringList ScriptedMessageBoxes::texts() const {
    QStringList list;
    for (const MessageBoxCall& c : m_calls) list << c.text;
    return list;
}

}  // namespace platform::ui
