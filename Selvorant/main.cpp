// TavrinAttachmentManagement: the suite's main window, where the user makes, orders and runs the
// rules; it keeps the scheduler running while it is open.
#include "Selvorant/MainWindowResources.h"
#include "Selvorant/SelvorantApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"

int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_MAIN_PROGRAM;
    start.showRuleStoreErrors = true;
    start.registerResources = RegisterMainWindowResources;
    return ProgramStart(argc, argv, start, [] {
        CSelvorantApp theApp;
        theApp.InitInstance();
        return 0;
    });
}
