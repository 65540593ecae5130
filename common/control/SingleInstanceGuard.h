// One running instance per program: the program's named mutex is created while the program
// loads and kept for the life of the process; a program whose mutex already existed ends at
// once, before any window, without a message.
//
//   static SingleInstanceGuard g_instance(MUTEX_ZIP_COMPRESSION);   // at namespace scope
//   int main(...) { if (g_instance.IsAlreadyRunning()) return 0; ... }
#pragma once

#include <QString>

#include "platform/win/NamedMutex.h"

// The two program-wide values some programs keep instead of a guard object: the mutex handle
// and the error code reported right after creating it.
void InitSingleInstanceMutex(const QString& mutexName, platform::win::MutexHandle& mutex,
                             platform::win::DWORD& errorCode);
void CloseSingleInstanceMutex(platform::win::MutexHandle& mutex);

class SingleInstanceGuard {
public:
    explicit SingleInstanceGuard(const QString& mutexName) {
        InitSingleInstanceMutex(mutexName, m_mutex, m_errorCode);
    }
    ~SingleInstanceGuard() { CloseSingleInstanceMutex(m_mutex); }
    SingleInstanceGuard(const SingleInstanceGuard&) = delete;
    SingleInstanceGuard& operator=(const SingleInstanceGuard&) = delete;

    // True when the mutex already existed (ERROR_ALREADY_EXISTS).
    bool IsAlreadyRunning() const { return m_errorCode == platform::win::ERROR_ALREADY_EXISTS; }
    platform::win::DWORD errorCode() const { return m_errorCode; }

private:
    platform::win::MutexHandle m_mutex;
    platform::win::DWORD m_errorCode = 0;
};
