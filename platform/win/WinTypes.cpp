/*
 * Keeps one error code per thread and turns codes into text. A caller that sees a Linux call fail
 * passes its errno through ErrorFromErrno, stores the result with SetLastError, and later code on
 * the same thread reads it back and asks FormatMessage for a sentence. The customer bit links the
 * two conversions: it marks a code that is really an errno, so the text can come from the C
 * library.
 */
#include "platform/win/WinTypes.h"

#include <cerrno>
#include <cstring>

namespace platform::win {

namespace {
// Thread-local, so a failure on one thread does not overwrite the code another is about to read.
// It starts as success and keeps its value until the next SetLastError.
thread_local DWORD t_lastError = ERROR_SUCCESS;
constexpr DWORD kCustomerBit = 0x20000000;
}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

DWORD ErrorFromErrno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        default:
            // The errno stays readable in the low bits: ECONNREFUSED, 111 on Linux, becomes
            // 0x2000006F, from which FormatMessage gets 111 back.
            return kCustomerBit | DWORD(err);
    }
}

QString FormatMessage(DWORD code) {
    switch (code) {
        case ERROR_SUCCESS:
            return QStringLiteral("The operation completed successfully.");
        case ERROR_FILE_NOT_FOUND:
            return QStringLiteral("The system cannot find the file specified.");
        case ERROR_PATH_NOT_FOUND:
            return QStringLiteral("The system cannot find the path specified.");
        case ERROR_ACCESS_DENIED:
            return QStringLiteral("Access is denied.");
        case ERROR_INVALID_HANDLE:
            return QStringLiteral("The handle is invalid.");
        case ERROR_NOT_ENOUGH_MEMORY:
            return QStringLiteral("Not enough storage is available to process this command.");
        case ERROR_INVALID_PARAMETER:
            return QStringLiteral("The parameter is incorrect.");
        case ERROR_ALREADY_EXISTS:
            return QStringLiteral("Cannot create a file when that file already exists.");
        case ERROR_BAD_EXE_FORMAT:
            // The %1 is left in the returned text as it is.
            return QStringLiteral("%1 is not a valid Win32 application.");
        case ERROR_MORE_DATA:
            return QStringLiteral("More data is available.");
        case ERROR_NO_MORE_ITEMS:
            return QStringLiteral("No more data is available.");
        case ERROR_KEY_DELETED:
            return QStringLiteral(
                "Illegal operation attempted on a registry key that has been marked for deletion.");
        case ERROR_NO_UNICODE_TRANSLATION:
            return QStringLiteral(
                "No mapping for the Unicode character exists in the target multi-byte code page.");
        case ERROR_NO_ASSOCIATION:
            return QStringLiteral("No application is associated with the specified file for this operation.");
        case ERROR_INVALID_WINDOW_HANDLE:
            return QStringLiteral("Invalid window handle.");
        case ERROR_TIMER_NOT_FOUND:
            return QStringLiteral("Cannot find timer.");
        case ERROR_INVALID_THREAD_ID:
            return QStringLiteral("Invalid thread identifier.");
        default:
            break;
    }
    if ((code & kCustomerBit) != 0) {
        // Clears the marker bit to recover the errno. The C library's texts carry no full stop, so
        // one is added to match the sentences above.
        QString text = QString::fromLocal8Bit(std::strerror(int(code & ~kCustomerBit)));
        if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
        return text;
    }
    // Eight hex digits padded with zeros: code 1234 reads 0x000004d2.
    return QStringLiteral("Unknown error (0x%1).").arg(code, 8, 16, QLatin1Char('0'));
}

}  // namespace platform::win
