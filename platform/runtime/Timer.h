#pragma once

#include <functional>
#include <memory>

#include "platform/base/Date.h"

namespace platform {

// A timer on the run loop of the thread that scheduled it. The run loop keeps it until it
// is invalidated; a timer that does not repeat invalidates itself after firing. It waits by
// platform::clock's monotonic time, so setting the wall clock neither delays nor hastens it,
// and virtual time drives it in tests. Use it on its run loop's thread only.
class Timer : public std::enable_shared_from_this<Timer> {
 public:
  enum class Repeats { No, Yes };

  // A timer on the current thread's run loop that first fires `interval` seconds from now.
  static std::shared_ptr<Timer> scheduledTimer(TimeInterval interval, Repeats repeats,
                                               std::function<void(Timer&)> block);

  void invalidate();
  [[nodiscard]] bool isValid() const { return valid_; }
  // When it fires next, on clock::monotonicNow()'s scale.
  [[nodiscard]] TimeInterval fireTime() const { return fireTime_; }
  [[nodiscard]] TimeInterval timeInterval() const { return interval_; }

  // Runs the block now; a timer that does not repeat is then invalidated. Called by the
  // run loop when its fire time has passed; a repeating timer moves its fire time on.
  void fire();

 private:
  struct PassKey {};

 public:
  Timer(PassKey, TimeInterval interval, Repeats repeats, std::function<void(Timer&)> block);

 private:
  TimeInterval interval_;
  Repeats repeats_;
  std::function<void(Timer&)> block_;
  TimeInterval fireTime_;
  bool valid_ = true;
};

}  // namespace platform
