// TavrinRunNowPro: runs the rules chosen in the main window at once, with a progress window;
// restores saved attachments and re-points links. One job per start, named on the command line.
#include <QApplication>

#include "VelkoRunNowPro/VelkoRunNowProApp.h"
#include "common/control/ControlProtocol.h"
#include "common/control/SingleInstanceGuard.h"
#include "common/engine/EngineVariant.h"

namespace {
// Created while the program loads, so a second copy ends before it has any window.
SingleInstanceGuard g_instance(MUTEX_RUN_NOW);
}  // namespace

int main(int argc, char** argv) {
    if (g_instance.IsAlreadyRunning()) return 0;
    QApplication app(argc, argv);
    SetEngineProgram(EngineProgram::RunNow);
    CVelkoRunNowProApp theApp(g_instance);
    theApp.InitInstance();
    return 0;
}
