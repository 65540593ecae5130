// The scheduler's one clock: every "now" of the schedule list, the due test and the timer is
// read here, so tests can set the time instead of waiting for it.
#pragma once

#include <functional>

#include "platform/com/OleDateTime.h"

// The current local time, or what the installed source says.
platform::com::OleDateTime SchedulerNow();

// Installs a source of "now"; an empty one goes back to the system clock.
void SetSchedulerClock(std::function<platform::com::OleDateTime()> source);
