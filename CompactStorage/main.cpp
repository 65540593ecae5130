// TavrinCompactStorage: compacts the personal-folder stores of the default profile. Started by
// the main window's Tools page with its window handle; ends when its store dialog closes.
#include "CompactStorage/CompactStorageApp.h"
#include "CompactStorage/CompactStorageResources.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramStart.h"

int main(int argc, char** argv) {
    ST_PROGRAM_START start;
    start.mutexName = MUTEX_COMPACT_STORAGE;
    start.form = ProgramForm::Windows;
    start.registerResources = RegisterCompactStorageResources;
    return ProgramStart(argc, argv, start, RunCompactStorage);
}
