// Starting programs and files with the shell's "open" verb, waiting for started programs, and
// the command line as a program of the suite expects to receive it.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "platform/win/WinTypes.h"

namespace platform::win {

// A started process. Copies share it; when the last copy goes without the process having been
// waited for, it is reaped in the background (the process keeps running).
class ProcessHandle;
using HANDLE = std::shared_ptr<ProcessHandle>;

constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x00000040;
constexpr DWORD SEE_MASK_FLAG_NO_UI = 0x00000400;

struct SHELLEXECUTEINFOW {
    DWORD cbSize = sizeof(SHELLEXECUTEINFOW);
    DWORD fMask = 0;
    HWND hwnd = 0;
    QString lpVerb;        // "open" or empty (the same)
    QString lpFile;        // an executable, a document or an address
    QString lpParameters;  // handed to an executable as its parameter text
    QString lpDirectory;   // working folder; empty: the caller's
    int nShow = SW_SHOWNORMAL;
    HANDLE hProcess;  // set on success when SEE_MASK_NOCLOSEPROCESS is in fMask
};

// Starts `info.lpFile`. An executable file gets the parameter text as one argument, so its
// command line (GetCommandLineW) is the quoted path, a blank and exactly that text; any other
// existing file or an address ("scheme:...") goes to the desktop's opener. Returns false with
// the last error: ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND for a missing file,
// ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT, ERROR_NO_ASSOCIATION for another verb than "open"
// or a file with no opener.
bool ShellExecuteExW(SHELLEXECUTEINFOW* info);

// The short 8-bit form: `file`, `parameters` and `directory` are Windows-1252 text (null or
// empty for none); no process handle is kept. Returns a value above 32 on success, otherwise
// the error code (ERROR_FILE_NOT_FOUND, ...), as the system's short form does.
std::intptr_t ShellExecuteA(HWND hwnd, const char* verb, const char* file, const char* parameters,
                            const char* directory, int show);

constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD STILL_ACTIVE = 259;

// Waits until the process ended or `milliseconds` passed; any thread may wait on a handle.
DWORD WaitForSingleObject(const HANDLE& process, DWORD milliseconds);
// The exit code (128 + signal for a killed process), STILL_ACTIVE while it runs.
bool GetExitCodeProcess(const HANDLE& process, DWORD* exitCode);
int GetProcessId(const HANDLE& process);
inline void CloseHandle(HANDLE& process) { process.reset(); }

// The whole command line of the running program in the original form: its path in double
// quotes, then, when it got arguments, a blank and the arguments joined by blanks.
QString GetCommandLineW();

}  // namespace platform::win
