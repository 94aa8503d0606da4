#pragma once

#include <algorithm>
#include <chrono>

#include "platform/base/Date.h"

// Private to platform/runtime: where the run loops and the delayed-dispatch thread stop
// waiting.
namespace platform::runtime_detail {

// The longest single wait; every waiter loops and is woken sooner by new work or a clock
// advance, so this only keeps the arithmetic far from overflow.
inline constexpr TimeInterval longestWait = 3600;

// The steady-clock moment `seconds` of real time from now, clamped to [0, longestWait].
[[nodiscard]] inline std::chrono::steady_clock::time_point realTimeDeadline(TimeInterval seconds) {
  const auto wait = std::chrono::duration<TimeInterval>(std::clamp(seconds, 0.0, longestWait));
  return std::chrono::steady_clock::now() +
         std::chrono::duration_cast<std::chrono::steady_clock::duration>(wait);
}

}  // namespace platform::runtime_detail
