// The Windows scalar types, error codes and the thread's last error, as the suite's code uses
// them. Error texts are the system's own wording for the codes the suite can meet.
#pragma once

#include <QString>
#include <cstdint>

namespace platform::win {

using BOOL = std::int32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
// A window handle: a non-zero 32-bit number unique across the user's processes; 0 is no window.
using HWND = std::int32_t;

// Show commands.
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_EXE_FORMAT = 193;
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
constexpr DWORD ERROR_KEY_DELETED = 1018;
constexpr DWORD ERROR_NO_UNICODE_TRANSLATION = 1113;
constexpr DWORD ERROR_NO_ASSOCIATION = 1155;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_TIMER_NOT_FOUND = 1402;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// The calling thread's last error, set by every call of this layer that reports one.
DWORD GetLastError();
void SetLastError(DWORD code);

// The error code for a failed Linux call's errno: the Windows code where one means the same,
// else the errno with the customer bit set (its text is then the C library's).
DWORD ErrorFromErrno(int err);

// The system's text for an error code (FormatMessage from the system, inserts ignored): one
// sentence without the trailing line break.
QString FormatMessage(DWORD code);

}  // namespace platform::win
