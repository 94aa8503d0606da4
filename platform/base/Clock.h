#pragma once

#include <functional>

#include "platform/base/Date.h"

namespace platform::clock {

// The current time. Real wall-clock time unless a test switched to virtual time.
[[nodiscard]] Date now();

// Switches the process to virtual time starting at `start`: from then on time moves only
// through advance(). Meant for tests; call it before anything schedules a timer.
void useVirtualTime(Date start);
[[nodiscard]] bool isVirtual();

// Moves virtual time forward and wakes whatever waits on it (run loops, delayed dispatch).
void advance(TimeInterval seconds);

// Called (on the advancing thread) after every advance(); run loops use it to wake up.
// Listeners live for the process; registration is thread-safe.
void addAdvanceListener(std::function<void()> listener);

}  // namespace platform::clock
