// TavrinProcessExe: the hidden mail watcher. It reads no command line; it runs until its window
// is closed.
#include <QApplication>

#include "ProcessExe/ProcessExeApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/SingleInstanceGuard.h"

namespace {
// Created while the program loads, so a second copy ends before it has any window.
SingleInstanceGuard g_instance(MUTEX_MAIL_WATCHER);
}  // namespace

int main(int argc, char** argv) {
    if (g_instance.IsAlreadyRunning()) return 0;
    QApplication application(argc, argv);
    CProcessExeApp app;
    app.InitInstance();
    return 0;
}
