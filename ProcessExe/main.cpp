// TavrinProcessExe: the hidden mail watcher. It reads no command line; it runs until its window
// is closed.
#include "ProcessExe/ProcessExeApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"

int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_MAIL_WATCHER;
    start.form = ProgramForm::Hidden;
    start.showRuleStoreErrors =
        true;  // a rule database that cannot be opened is told, as the watcher watches nothing then
    return ProgramStart(argc, argv, start, [] {
        CProcessExeApp app;
        app.InitInstance();
        return 0;
    });
}
