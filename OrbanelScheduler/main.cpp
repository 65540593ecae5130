// TavrinScheduler: runs rules on their schedules from the notification area.
#include "OrbanelScheduler/OrbanelSchedulerApp.h"
#include "common/control/ControlProtocol.h"

namespace {
// Created while the program loads, so a second copy ends before it has any window.
SingleInstanceGuard g_instance(MUTEX_SCHEDULER);
}  // namespace

int main(int argc, char** argv) {
    COrbanelSchedulerApp app(g_instance, argc, argv);
    app.InitInstance();
    return 0;
}
