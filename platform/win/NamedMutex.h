// Named mutexes across the user's processes: one lock file per name in the runtime folder,
// held with flock, so a holder that dies releases it. They are only created and tested for
// existence, never waited on.
#pragma once

#include <QString>
#include <memory>

#include "platform/win/WinTypes.h"

namespace platform::win {

class NamedMutex {
public:
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // True when this handle holds the lock (it created the mutex).
    bool owns() const { return m_owns; }
    const QString& name() const { return m_name; }

private:
    friend std::unique_ptr<NamedMutex> CreateMutexW(const QString& name);
    NamedMutex(QString name, int fd, bool owns) : m_name(std::move(name)), m_fd(fd), m_owns(owns) {}

    QString m_name;
    int m_fd = -1;
    bool m_owns = false;
};

using MutexHandle = std::unique_ptr<NamedMutex>;

// Creates the mutex `name` (not initially owned). The last error is ERROR_SUCCESS when this
// call created it, ERROR_ALREADY_EXISTS when another handle (in any of the user's processes)
// holds it, in which case a handle is still returned; null with the error (for instance
// ERROR_ACCESS_DENIED for a refused runtime folder) when no lock file can be opened.
MutexHandle CreateMutexW(const QString& name);

// Closing is releasing the handle.
inline void CloseHandle(MutexHandle& h) { h.reset(); }

}  // namespace platform::win
