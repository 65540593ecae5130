// The compaction tool's start: the owner window's handle from the command line, then the store
// dialog as the program's main window. The single-instance guard, the application, the kit's
// look and the product title are the program start's (common/control/ProgramStart.h).
#pragma once

#include <QString>

#include "platform/win/WinTypes.h"

class CCompactStorageApp {
public:
    explicit CCompactStorageApp(QString commandLine);

    // The owner handle of a command line: after the quoted program path, a double quote and the
    // handle in decimal; 0 when there is none or it is no number.
    static platform::win::HWND ReadOwnerHandle(const QString& commandLine);

    // Runs the store dialog when the command line names a live owner window; always false: the
    // program ends when it returns.
    bool InitInstance();

private:
    QString m_strCommandLine;
};

// The program's body for ProgramStart.
int RunCompactStorage();
