// The rule editing windows of the main window program: the nine-step rule wizard with its page
// base, its General and Source pages, the rule picker and the small option dialogs, and the
// program's application object through which they reach the program's Outlook session. Windows
// that other programs show too live in common/windows.
#pragma once

#include <QString>
#include <memory>

class COrbanelOutlookFile;

// The main window program's application object: one per process, reached as the current one.
// It owns the program's one Outlook session (null while there is none) and keeps the logon
// message, which the windows that need the session show when it is missing.
class CSelvorantApp {
public:
    // Becomes the current application object; a second one while the first lives is refused
    // with std::logic_error.
    CSelvorantApp();
    ~CSelvorantApp();
    CSelvorantApp(const CSelvorantApp&) = delete;
    CSelvorantApp& operator=(const CSelvorantApp&) = delete;

    // The current application object; null when the process has none.
    static CSelvorantApp* GetApp();

    // The main window program's start-up after the program start: logs on to the mail client for
    // the program's life (a failed logon shows its message and no sheet), runs the main sheet
    // modally and logs off. False always, which ends the program.
    bool InitInstance();

    std::unique_ptr<COrbanelOutlookFile> m_pOutlookFile;
    QString m_strLogonMessage;
};
