/*
 * Creates a named mutex and reads the error code straight after, before a later system call can
 * replace it.
 */
#include "common/control/SingleInstanceGuard.h"

void InitSingleInstanceMutex(const QString& mutexName, platform::win::MutexHandle& mutex,
                             platform::win::DWORD& errorCode) {
    mutex = platform::win::CreateMutexW(mutexName);
    errorCode = platform::win::GetLastError();
}

void CloseSingleInstanceMutex(platform::win::MutexHandle& mutex) {
    if (mutex) mutex.reset();
}
