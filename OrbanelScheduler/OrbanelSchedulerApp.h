// The scheduler program's body, run by the program start once it holds the single instance:
// its start-at-login value, the engine's scheduler variant, then the tray window until
// WM_APP_SCHEDULER_QUIT.
#pragma once

#include <QString>

// Writes the value "VQ" (REG_SZ) under the key of HKEY_LOCAL_MACHINE, creating the key: 1
// written, 0 failed.
int RegisterRunAtStartup(const QString& keyPath, const QString& text);

// The start-at-login command: the program folder and the fixed "TavrinScheduler.exe", quoted,
// whatever file name the program was started under.
QString BuildRunAtStartupText();

class COrbanelSchedulerApp {
public:
    // Runs the window to its end; always false, so the program then ends.
    bool InitInstance();
};
