// TavrinScheduler: runs rules on their schedules from the notification area.
#include "OrbanelScheduler/OrbanelSchedulerApp.h"
#include "OrbanelScheduler/SchedulerIds.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"

// Hands ProgramStart the scheduler's mutex name, program form and resource registration, with a
// body that creates COrbanelSchedulerApp on the stack, calls InitInstance and always returns 0.
int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_SCHEDULER;
    start.form = ProgramForm::Windows;
    start.registerResources = RegisterSchedulerResources;
    return ProgramStart(argc, argv, start, [] {
        COrbanelSchedulerApp app;
        app.InitInstance();
        return 0;
    });
}
