// Unnamed auto-reset events between the threads of one process: set lets exactly one waiting
// thread go on (or the next one to wait, when none waits) and clears itself as it does.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/win/Process.h"
#include "platform/win/WinTypes.h"

namespace platform::win {

class AutoResetEvent {
public:
    explicit AutoResetEvent(bool signalled) : m_signalled(signalled) {}
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Set();
    void Reset();
    // Waits until the event is set and takes it; INFINITE waits without a limit. WAIT_OBJECT_0
    // or WAIT_TIMEOUT.
    DWORD Wait(DWORD milliseconds);

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_signalled;
};

using EventHandle = std::shared_ptr<AutoResetEvent>;

// An unnamed auto-reset event, signalled or not at first.
EventHandle CreateAutoResetEvent(bool initiallySignalled);
// False for a null handle.
bool SetEvent(const EventHandle& event);
bool ResetEvent(const EventHandle& event);
// WAIT_FAILED for a null handle.
DWORD WaitForSingleObject(const EventHandle& event, DWORD milliseconds);

}  // namespace platform::win
