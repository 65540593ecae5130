// TavrinRunNowPro: runs the rules chosen in the main window at once, with a progress window;
// restores saved attachments and re-points links. One job per start, named on the command line.
#include "VelkoRunNowPro/VelkoRunNowProApp.h"
#include "VelkoRunNowPro/VelkoRunNowProDlg.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"
#include "common/engine/EngineVariant.h"

int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_RUN_NOW;
    start.registerResources = RegisterRunNowResources;
    return ProgramStart(argc, argv, start, [] {
        SetEngineProgram(EngineProgram::RunNow);
        CVelkoRunNowProApp theApp;
        theApp.InitInstance();
        return 0;
    });
}
