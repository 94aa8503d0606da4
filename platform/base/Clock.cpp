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
struct VirtualClock {
  std::mutex mutex;
  bool isVirtual = false;
  Date now;
  std::vector<std::function<void()>> listeners;
};

VirtualClock& virtualClock() {
  static VirtualClock* instance = new VirtualClock;
  return *instance;
}

Date systemNow() {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return Date{std::chrono::duration<TimeInterval>(sinceEpoch).count()};
}

}  // namespace

Date now() {
  VirtualClock& clock = virtualClock();
  {
    const std::lock_guard lock(clock.mutex);
    if (clock.isVirtual) return clock.now;
  }
  return systemNow();
}

void useVirtualTime(Date start) {
  VirtualClock& clock = virtualClock();
  const std::lock_guard lock(clock.mutex);
  clock.isVirtual = true;
  clock.now = start;
}

bool isVirtual() {
  VirtualClock& clock = virtualClock();
  const std::lock_guard lock(clock.mutex);
  return clock.isVirtual;
}

void advance(TimeInterval seconds) {
  assert(seconds >= 0 && "virtual time only moves forward");
  VirtualClock& clock = virtualClock();
  std::vector<std::function<void()>> listeners;
  {
    const std::lock_guard lock(clock.mutex);
    assert(clock.isVirtual && "advance() needs useVirtualTime() first");
    clock.now = clock.now.addingTimeInterval(seconds);
    listeners = clock.listeners;
  }
  for (const auto& listener : listeners) listener();
}

void addAdvanceListener(std::function<void()> listener) {
  VirtualClock& clock = virtualClock();
  const std::lock_guard lock(clock.mutex);
  clock.listeners.push_back(std::move(listener));
}

}  // namespace platform::clock
