#include "platform/media/MediaTime.h"

#include <cmath>
#include <limits>
#include <ostream>

namespace platform {
namespace {

// Wide enough for any product of a 64-bit value and a 32-bit timescale.
__extension__ typedef __int128 Wide;

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t smallest = std::numeric_limits<std::int64_t>::min();

std::int64_t saturated(Wide value) {
  if (value > largest) return largest;
  if (value < smallest) return smallest;
  return static_cast<std::int64_t>(value);
}

// numerator / denominator rounded to the nearest whole number, halves away from zero;
// denominator > 0.
Wide roundedQuotient(Wide numerator, Wide denominator) {
  const Wide half = denominator / 2;
  return numerator >= 0 ? (numerator + half) / denominator : (numerator - half) / denominator;
}

// Orders the kinds of time: numeric, then indefinite, then invalid (a valid time with no
// numeric value counts with the invalid ones).
int kindRank(const MediaTime& time) {
  if (time.isNumeric()) return 0;
  if (time.isIndefinite()) return 1;
  return 2;
}

}  // namespace

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
  if (!std::isfinite(seconds) || timescale <= 0) return invalid();
  const double units = std::round(seconds * timescale);
  // Beyond what a 64-bit value holds, the time saturates rather than wraps.
  if (units >= static_cast<double>(largest)) return make(largest, timescale);
  if (units <= static_cast<double>(smallest)) return make(smallest, timescale);
  return make(static_cast<std::int64_t>(units), timescale);
}

std::int64_t MediaTime::wholeSeconds() const {
  if (timescale <= 0) return 0;
  return value / timescale;
}

double MediaTime::seconds() const {
  if (!isNumeric()) return 0;
  return static_cast<double>(value) / timescale;
}

MediaTime MediaTime::convertScale(std::int32_t newTimescale) const {
  if (!isNumeric() || newTimescale <= 0) return *this;
  return make(saturated(roundedQuotient(Wide{value} * newTimescale, timescale)), newTimescale);
}

std::weak_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
  const int rankA = kindRank(a);
  const int rankB = kindRank(b);
  if (rankA != rankB || rankA != 0) return std::weak_ordering(rankA <=> rankB);
  // Cross-multiplied in 128 bits: exact for every pair of 64-bit values and 32-bit scales.
  return std::weak_ordering(Wide{a.value} * b.timescale <=> Wide{b.value} * a.timescale);
}

Dictionary MediaTime::asDictionary() const {
  return Dictionary{{"value", value}, {"timescale", timescale}, {"flags", flags}, {"epoch", 0}};
}

std::ostream& operator<<(std::ostream& stream, const MediaTime& time) {
  if (time.isNumeric()) return stream << time.value << "/" << time.timescale;
  return stream << (time.isIndefinite() ? "indefinite" : "invalid");
}

}  // namespace platform
