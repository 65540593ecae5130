#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>

#include "platform/ui/Kit.h"

namespace platform::ui {

constexpr unsigned WM_NOTIFY = 0x004E;
constexpr unsigned WM_COMMAND = 0x0111;

// The header of a WM_NOTIFY notification; lParam points at it (or at a record starting with it).
struct NMHDR {
    QWidget* hwndFrom = nullptr;
    std::intptr_t idFrom = 0;
    int code = 0;
};

constexpr WPARAM MAKEWPARAM(int low, int high) {
    return WPARAM((unsigned(low) & 0xFFFF) | ((unsigned(high) & 0xFFFF) << 16));
}
constexpr int LOWORD(WPARAM w) { return int(w & 0xFFFF); }
constexpr int HIWORD(WPARAM w) { return int((w >> 16) & 0xFFFF); }

// A control's numeric id (its objectName too, so tests find it); 0 when it has none.
void setControlId(QWidget* control, int id);
int controlId(const QWidget* control);

// A kit window that answers window messages (a dialog, a page, a sheet). Controls send their
// messages to the nearest such ancestor, as a child sends to its parent window.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) = 0;
};

// The message target a control's messages go to: its nearest ancestor that is one.
MessageTarget* parentTarget(const QWidget* control);

// Delivers at once and returns the handler's reply; 0 when there is no target.
LRESULT SendMessage(MessageTarget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Queues the message for the GUI thread's loop; false when there is no target to post to.
// A target destroyed before the message is taken receives nothing.
bool PostMessage(MessageTarget* target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);

// A control tells its parent window: WM_COMMAND (id, code) for codes of 0 and above,
// WM_NOTIFY with an NMHDR for the negative ones. Returns the parent's reply.
LRESULT notifyParent(QWidget* control, int code);

// Runs every posted message and queued call that is waiting, and those they post in turn,
// up to a bound; tests use it where the program would return to its loop.
void drainPosted();

}  // namespace platform::ui
