#pragma once

#include <compare>

namespace platform {

// Seconds, as the platform counts durations and intervals.
using TimeInterval = double;

// A point in time: seconds since 1970-01-01 00:00:00 UTC. A plain value.
struct Date {
  TimeInterval timeIntervalSince1970 = 0;

  [[nodiscard]] Date addingTimeInterval(TimeInterval seconds) const {
    return Date{timeIntervalSince1970 + seconds};
  }
  [[nodiscard]] TimeInterval timeIntervalSinceDate(Date other) const {
    return timeIntervalSince1970 - other.timeIntervalSince1970;
  }
  auto operator<=>(const Date&) const = default;
};

}  // namespace platform
