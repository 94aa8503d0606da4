#pragma once

#include <compare>
#include <cstdint>
#include <iosfwd>

#include "platform/base/Value.h"

namespace platform {

// A time in media: `value` units of 1/`timescale` seconds, exact for the sample counts and
// nanoseconds that media engines report. A time is valid, indefinite (valid but unknown, as
// an item's duration before it has loaded) or invalid. There are no infinite times, and no
// conversion here gives an infinite or NaN number: what has no numeric value reads as 0.
// A plain value.
struct MediaTime {
  // The platform's flag bits.
  static constexpr std::uint32_t validFlag = 1;
  static constexpr std::uint32_t indefiniteFlag = 1U << 4;

  std::int64_t value = 0;
  std::int32_t timescale = 0;
  std::uint32_t flags = 0;

  // A valid time; a timescale of 0 or less gives a valid time that has no numeric value.
  [[nodiscard]] static constexpr MediaTime make(std::int64_t value, std::int32_t timescale) {
    return MediaTime{value, timescale, validFlag};
  }
  [[nodiscard]] static constexpr MediaTime zero() { return make(0, 1); }
  [[nodiscard]] static constexpr MediaTime invalid() { return MediaTime{}; }
  [[nodiscard]] static constexpr MediaTime indefinite() { return MediaTime{0, 0, validFlag | indefiniteFlag}; }
  // Rounded to the nearest unit of `timescale`; invalid for NaN, an infinite number or a
  // timescale of 0 or less; saturated at the largest values.
  [[nodiscard]] static MediaTime fromSeconds(double seconds, std::int32_t timescale);

  [[nodiscard]] constexpr bool isValid() const { return (flags & validFlag) != 0; }
  [[nodiscard]] constexpr bool isIndefinite() const { return isValid() && (flags & indefiniteFlag) != 0; }
  // Valid, not indefinite and with a positive timescale.
  [[nodiscard]] constexpr bool isNumeric() const { return isValid() && !isIndefinite() && timescale > 0; }

  // value / timescale in whole numbers, cut toward zero; 0 at a timescale of 0 or less.
  [[nodiscard]] std::int64_t wholeSeconds() const;
  // 0 for a time without a numeric value.
  [[nodiscard]] double seconds() const;
  // The same time in units of 1/`timescale`, rounded to the nearest; a time without a
  // numeric value, or a timescale of 0 or less, gives the time as it is.
  [[nodiscard]] MediaTime convertScale(std::int32_t timescale) const;

  // Numeric times compare by what they stand for, whatever their timescales; an indefinite
  // time comes after every numeric one and an invalid time after everything. Times of the
  // same kind without a numeric value are equal.
  friend std::weak_ordering operator<=>(const MediaTime& a, const MediaTime& b);
  friend bool operator==(const MediaTime& a, const MediaTime& b) { return (a <=> b) == 0; }

  // The platform's dictionary form: "value", "timescale", "flags" and "epoch" (always 0).
  [[nodiscard]] Dictionary asDictionary() const;
};

// "7/2" for a numeric time, else "indefinite" or "invalid", so that failing tests show it.
std::ostream& operator<<(std::ostream& stream, const MediaTime& time);

}  // namespace platform
