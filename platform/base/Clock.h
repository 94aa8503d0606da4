#pragma once

#include <functional>

#include "platform/base/Date.h"

namespace platform::clock {

// The current date, for showing and storing. Real wall-clock time unless a test switched to
// virtual time; it jumps when the system clock is set, so never measure or wait with it.
[[nodiscard]] Date now();

// Seconds on a clock that only ever moves forward, from an arbitrary start: what timers and
// delays wait by. Setting the wall clock does not move it; on virtual time it moves with
// advance().
[[nodiscard]] TimeInterval monotonicNow();

// Switches the process to virtual time starting at `start` (the monotonic clock at 0): from
// then on time moves only through advance(). Meant for tests; call it before anything
// schedules a timer.
void useVirtualTime(Date start);
[[nodiscard]] bool isVirtual();

// Moves virtual time forward and wakes whatever waits on it (run loops, delayed dispatch).
void advance(TimeInterval seconds);

// Moves now() by `seconds`, either way, as setting the system clock would, and leaves the
// monotonic clock alone. Meant for tests, on real or virtual time.
void stepWallClock(TimeInterval seconds);

// Called (on the advancing thread) after every advance(); run loops use it to wake up.
// Listeners live for the process; registration is thread-safe.
void addAdvanceListener(std::function<void()> listener);

}  // namespace platform::clock
