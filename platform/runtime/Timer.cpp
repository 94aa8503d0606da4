#include "platform/runtime/Timer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/Clock.h"
#include "platform/runtime/RunLoop.h"

namespace platform {
namespace {

// A repeating timer needs some interval to move on by; shorter ones are raised to this.
constexpr TimeInterval shortestRepeatInterval = 0.0001;

}  // namespace

std::shared_ptr<Timer> Timer::scheduledTimer(TimeInterval interval, Repeats repeats,
                                             std::function<void(Timer&)> block) {
  auto timer = std::make_shared<Timer>(PassKey{}, interval, repeats, std::move(block));
  RunLoop::current()->addTimer(timer);
  return timer;
}

Timer::Timer(PassKey, TimeInterval interval, Repeats repeats, std::function<void(Timer&)> block)
    : interval_(repeats == Repeats::Yes ? std::max(interval, shortestRepeatInterval) : interval),
      repeats_(repeats),
      block_(std::move(block)),
      fireTime_(clock::monotonicNow() + std::max(interval, 0.0)) {}

void Timer::invalidate() {
  valid_ = false;
  block_ = nullptr;
}

void Timer::fire() {
  if (!valid_ || !block_) return;
  // The block is held here while it runs, so that it may invalidate its own timer.
  auto block = std::exchange(block_, nullptr);
  block(*this);
  if (!valid_) return;
  if (repeats_ == Repeats::No) {
    valid_ = false;
    return;
  }
  block_ = std::move(block);

  // Whole intervals past now: a loop that was busy, or a large clock advance, gives one
  // firing rather than a burst of catch-up ones. Fired early by hand, the schedule stays.
  const TimeInterval now = clock::monotonicNow();
  if (fireTime_ > now) return;
  const double missedIntervals = std::floor((now - fireTime_) / interval_);
  fireTime_ += (missedIntervals + 1) * interval_;
  if (fireTime_ <= now) fireTime_ += interval_;
}

}  // namespace platform
