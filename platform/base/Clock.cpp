/*
 * Keeps one process-wide clock state behind a mutex, read by now() and monotonicNow() and changed
 * by the test controls. On real time, now() is the system clock plus any wallStep and
 * monotonicNow() reads the steady clock. Once useVirtualTime() runs, both return stored values
 * that only advance() and stepWallClock() move, and advance() is the one path that calls the
 * listeners.
 */
#include "platform/base/Clock.h"

#include <cassert>
#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace platform::clock {
namespace {

// The process-wide clock switch. Listeners are only ever added, so a copy taken under the
// lock can be called outside it; a listener may then read the clock or advance it again.
struct Clocks {
  std::mutex mutex;
  bool isVirtual = false;
  Date virtualNow;
  TimeInterval virtualMonotonicNow = 0;
  TimeInterval wallStep = 0;  // added to the system's time on real time
  std::vector<std::function<void()>> listeners;
};

Clocks& clocks() {
  // Never deleted, so the clocks still work for code that runs during static destruction.
  static Clocks* instance = new Clocks;
  return *instance;
}

template <class SourceClock>
TimeInterval secondsSinceEpochOf() {
  // Seconds as a double from the clock's own epoch; for steady_clock that start is arbitrary,
  // which does not matter when measuring spans.
  return std::chrono::duration<TimeInterval>(SourceClock::now().time_since_epoch()).count();
}

}  // namespace

Date now() {
  Clocks& clock = clocks();
  const std::lock_guard lock(clock.mutex);
  if (clock.isVirtual) return clock.virtualNow;
  return Date{secondsSinceEpochOf<std::chrono::system_clock>() + clock.wallStep};
}

TimeInterval monotonicNow() {
  Clocks& clock = clocks();
  {
    const std::lock_guard lock(clock.mutex);
    if (clock.isVirtual) return clock.virtualMonotonicNow;
  }
  // The lock is released before reading the steady clock, which needs no shared state.
  return secondsSinceEpochOf<std::chrono::steady_clock>();
}

void useVirtualTime(Date start) {
  Clocks& clock = clocks();
  const std::lock_guard lock(clock.mutex);
  clock.isVirtual = true;
  clock.virtualNow = start;
  clock.virtualMonotonicNow = 0;
}

bool isVirtual() {
  Clocks& clock = clocks();
  const std::lock_guard lock(clock.mutex);
  return clock.isVirtual;
}

void advance(TimeInterval seconds) {
  assert(seconds >= 0 && "virtual time only moves forward");
  Clocks& clock = clocks();
  std::vector<std::function<void()>> listeners;
  {
    const std::lock_guard lock(clock.mutex);
    assert(clock.isVirtual && "advance() needs useVirtualTime() first");
    clock.virtualNow = clock.virtualNow.addingTimeInterval(seconds);
    clock.virtualMonotonicNow += seconds;
    listeners = clock.listeners;
  }
  for (const auto& listener : listeners) listener();
}

void stepWallClock(TimeInterval seconds) {
  Clocks& clock = clocks();
  const std::lock_guard lock(clock.mutex);
  if (clock.isVirtual) {
    // Only virtualNow moves, so stepping -60 after advance(100) leaves now() 40 seconds past the
    // start while monotonicNow() reads 100.
    clock.virtualNow = clock.virtualNow.addingTimeInterval(seconds);
  } else {
    clock.wallStep += seconds;
  }
}

void addAdvanceListener(std::function<void()> listener) {
  Clocks& clock = clocks();
  const std::lock_guard lock(clock.mutex);
  clock.listeners.push_back(std::move(listener));
}

}  // namespace platform::clock
