#include "OrbanelScheduler/OrbanelSchedulerApp.h"

#include <QApplication>

#include "OrbanelScheduler/OrbanelSchedulerDlg.h"
#include "OrbanelScheduler/SchedulerIds.h"
#include "common/control/ControlProtocol.h"
#include "common/control/ProgramControl.h"
#include "common/engine/EngineVariant.h"
#include "platform/win/Registry.h"

using namespace platform::win;

int RegisterRunAtStartup(const QString& keyPath, const QString& text) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, &key) != LONG(ERROR_SUCCESS)) return 0;
    const LONG rc = RegSetValueExW(key, kRunAtStartupValue, REG_SZ, text.utf16(),
                                   DWORD((text.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return rc == LONG(ERROR_SUCCESS) ? 1 : 0;
}

QString BuildRunAtStartupText() {
    return QLatin1Char('"') + GetProgramFolder() + EXE_SCHEDULER + QLatin1Char('"');
}

bool COrbanelSchedulerApp::InitInstance() {
    // The scheduler shows no message: a failed write only means no start at login.
    RegisterRunAtStartup(kRunAtStartupKey, BuildRunAtStartupText());
    SetEngineProgram(EngineProgram::Scheduler);
    // Hiding to the tray leaves no window open; only the quit request ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    COrbanelSchedulerDlg dlg;
    platform::ui::Dialog::setMainWindow(&dlg);
    dlg.DoModal();
    platform::ui::Dialog::setMainWindow(nullptr);
    return false;
}
