// Windows and window messages between the threads and processes of the suite.
//
// A window is a handle (a non-zero 32-bit number unique across the user's processes) with a
// class name, a caption, a visibility, a parent, an owning thread and a handler. The thread
// that creates a `Window` owns it: every message for it is handled there, inside whatever
// loop that thread runs — Qt's event loop on the GUI thread (QDialog::exec and other modal
// loops included), or RunMessageLoop on a worker thread. A QCoreApplication must exist.
//
// PostMessageW queues and returns; SendMessageW blocks until the handler returned. A thread
// blocked in a send, to another thread or to another process, still handles the sends made to
// its own windows meanwhile (posted messages wait), so two threads or two programs sending to
// each other do not lock up. Across processes a message travels over the target window's Unix
// socket in the private runtime folder, read by one receiving thread per process (which checks
// that the peer is the same user) and handled on the window's owning thread; a target that dies
// or closes before answering gives the sender 0 at once. WM_COPYDATA carries its dwData and
// bytes unchanged (send only).
//
// A Qt window registers by owning a Window (a member of the widget), created on the GUI
// thread with the widget's caption:
//     m_window = std::make_unique<platform::win::Window>(QStringLiteral("#32770"), caption);
//     m_window->setHandler([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT { ... });
//     m_window->setShowHandler([this](bool show) { setVisible(show); });
// and reports its visibility from its show and hide events with setVisible. A hidden program
// creates its Window, sets a handler (WM_COPYDATA: `auto* cds = reinterpret_cast<const
// COPYDATASTRUCT*>(lParam)`), and runs RunMessageLoop(window.handle()) until WM_CLOSE.
#pragma once

#include <QString>
#include <functional>
#include <memory>

#include "platform/win/WinTypes.h"

namespace platform::win {

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT BM_CLICK = 0x00F5;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

constexpr DWORD ERROR_MESSAGE_SYNC_ONLY = 1159;

// The record a WM_COPYDATA message points at (lParam). The bytes stay valid during the call.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;
    DWORD cbData = 0;
    const void* lpData = nullptr;
};

using WindowHandler = std::function<LRESULT(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)>;

struct WindowRecord;

class Window {
public:
    // Creates the window on the calling thread. `parent` 0 makes a top-level window (the only
    // kind FindWindowW finds). A window starts hidden.
    Window(const QString& className, const QString& caption, HWND parent = 0);
    // Destroys the window when it is still alive (without WM_DESTROY); on the owning thread.
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // 0 once the window was destroyed.
    HWND handle() const;
    // Every message goes to the handler; without one, to DefWindowProcW. Set on the owning thread.
    void setHandler(WindowHandler handler);
    // Called on the owning thread when ShowWindow asks to show (true) or hide the window. A
    // window without one just records the new state.
    void setShowHandler(std::function<void(bool show)> handler);
    void setCaption(const QString& caption);
    QString caption() const;
    // Records the window's visibility, as FindWindowW's callers and IsWindowVisible see it.
    void setVisible(bool visible);
    bool isVisible() const;

private:
    std::shared_ptr<WindowRecord> m_record;
};

// The top-level window with exactly this caption (and class, unless `className` is empty)
// among the live windows of all the user's processes; 0 when there is none.
HWND FindWindowW(const QString& className, const QString& caption);

// Queues the message; false (last error ERROR_INVALID_WINDOW_HANDLE) when the window is gone,
// ERROR_MESSAGE_SYNC_ONLY for WM_COPYDATA. Posted messages to one window arrive in order.
bool PostMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The handler's result; 0 when the window is gone or its process died or closed it first.
LRESULT SendMessageW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Shows (any command but SW_HIDE) or hides the window on its owning thread; true when it was
// visible before.
bool ShowWindow(HWND hwnd, int command);

bool IsWindow(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
QString GetWindowTextW(HWND hwnd);
QString GetClassNameW(HWND hwnd);
HWND GetParent(HWND hwnd);
// The owning thread's id; the process id into `processId` when given. 0 for no window.
DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId);
// Calls `callback` for every descendant of `parent`, parents before their children, until it
// returns false. False when `parent` is no window.
bool EnumChildWindows(HWND parent, const std::function<bool(HWND)>& callback);

// On the owning thread: WM_DESTROY to the handler, then the window and its children are gone
// (sends waiting for it get 0, loops waiting for it end). False elsewhere or for no window.
bool DestroyWindow(HWND hwnd);
// The default handling: WM_CLOSE destroys the window; everything else gives 0.
LRESULT DefWindowProcW(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_TIMER (wParam the id) to the window every `milliseconds`; a second call with the same id
// replaces the first. On the owning thread only; the id, or 0 on failure.
ULONG_PTR SetTimer(HWND hwnd, ULONG_PTR id, UINT milliseconds);
bool KillTimer(HWND hwnd, ULONG_PTR id);

// The calling thread's message loop: handles its windows' messages until PostQuitMessage on
// this thread (its code is returned) or, when `until` is a window, until that window is
// destroyed (0 is returned).
int RunMessageLoop(HWND until = 0);
void PostQuitMessage(int exitCode);

}  // namespace platform::win
