// The user-wide directory of windows: one small file per window in the runtime folder's
// windows/ folder, named by handle, so any process can find, enumerate and check windows.
// A file whose process is gone is stale: readers drop it with its socket.
#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "platform/win/WinTypes.h"

namespace platform::win::detail {

struct WindowInfo {
    HWND hwnd = 0;
    qint64 pid = 0;
    qint64 startTime = 0;
    qint64 threadId = 0;
    HWND parent = 0;
    bool visible = false;
    // False until the window's socket listens: listings pass over it, so nobody finds a window
    // that cannot take messages yet.
    bool ready = false;
    QString className;
    QString caption;
};

// The socket path of a window.
QString windowSocketPath(HWND hwnd);
// Reserves a fresh handle and writes its file; 0 when the runtime folder is refused.
HWND reserveWindow(WindowInfo& info);
void writeWindow(const WindowInfo& info);
void removeWindow(HWND hwnd);
// The live window's entry.
std::optional<WindowInfo> readWindow(HWND hwnd);
// Every live window of the user that takes messages, in handle order.
QList<WindowInfo> listWindows();

qint64 currentStartTime();
qint64 currentThreadId();

}  // namespace platform::win::detail
