/*
 * Carries window messages between Qt widgets as direct calls to WindowProc, either at once or
 * through Qt's event queue. A control is identified by the id stored on it, and its notifications
 * climb the parent chain to the nearest MessageTarget.
 */
#include "platform/ui/Messages.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace platform::ui {

void setControlId(QWidget* control, int id) {
    control->setProperty("tavrinControlId", id);
    control->setObjectName(QString::number(id));
}

int controlId(const QWidget* control) { return control ? control->property("tavrinControlId").toInt() : 0; }

LRESULT notifyParent(QWidget* control, int code) {
    MessageTarget* target = parentTarget(control);
    if (!target) return 0;
    const int id = controlId(control);
    if (code >= 0)
        return target->WindowProc(WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(control));
    // The header lives on the stack, so a handler must not keep the pointer after it returns.
    NMHDR header{control, id, code};
    return target->WindowProc(WM_NOTIFY, WPARAM(id), reinterpret_cast<LPARAM>(&header));
}

MessageTarget* parentTarget(const QWidget* control) {
    // The search starts at the parent, so a control that is itself a target never receives its own
    // notifications.
    for (QWidget* w = control ? control->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* target = dynamic_cast<MessageTarget*>(w)) return target;
    return nullptr;
}

LRESULT SendMessage(MessageTarget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
    return target ? target->WindowProc(message, wParam, lParam) : 0;
}

bool PostMessage(MessageTarget* target, unsigned message, WPARAM wParam, LPARAM lParam) {
    // The queue needs a QObject to deliver to, so a target that is not a widget is refused.
    auto* widget = dynamic_cast<QWidget*>(target);
    if (!widget) return false;
    QPointer<QWidget> guard(widget);
    return QMetaObject::invokeMethod(
        widget,
        [guard, target, message, wParam, lParam] {
            if (guard) target->WindowProc(message, wParam, lParam);
        },
        Qt::QueuedConnection);
}

void drainPosted() {
    // A handler may post again; a few rounds settle every chain the windows build.
    for (int round = 0; round < 8; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace platform::ui
