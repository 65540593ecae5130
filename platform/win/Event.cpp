/*
 * Builds an auto-reset event from a mutex, a condition variable and one flag. Set raises the flag
 * and wakes one waiter, which lowers it again under the same lock. The flag keeps no count, so two
 * sets before a wait release one thread.
 */
#include "platform/win/Event.h"

#include <chrono>

#include "platform/win/Process.h"

namespace platform::win {

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(m_mutex);
        m_signalled = true;
    }
    m_changed.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(m_mutex);
    m_signalled = false;
}

DWORD AutoResetEvent::Wait(DWORD milliseconds) {
    std::unique_lock lock(m_mutex);
    if (milliseconds == INFINITE) {
        // The predicate lets an earlier Set end the wait at once and ignores spurious wake-ups.
        m_changed.wait(lock, [this] { return m_signalled; });
    } else if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [this] { return m_signalled; })) {
        return WAIT_TIMEOUT;
    }
    // Still under the lock, so no second waiter sees the same signal.
    m_signalled = false;
    return WAIT_OBJECT_0;
}

EventHandle CreateAutoResetEvent(bool initiallySignalled) {
    return std::make_shared<AutoResetEvent>(initiallySignalled);
}

bool SetEvent(const EventHandle& event) {
    if (!event) return false;
    event->Set();
    return true;
}

bool ResetEvent(const EventHandle& event) {
    if (!event) return false;
    event->Reset();
    return true;
}

DWORD WaitForSingleObject(const EventHandle& event, DWORD milliseconds) {
    return event ? event->Wait(milliseconds) : WAIT_FAILED;
}

}  // namespace platform::win
