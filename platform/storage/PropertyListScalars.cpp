/*
 * Converts property-list scalars between values and the text of their elements: integers, reals,
 * ISO 8601 dates and base64 data. Each parser trims XML whitespace first, then insists that the
 * whole remaining text is consumed, so trailing junk or a partial number gives no value. Numbers
 * go through std::from_chars and std::to_chars, which ignore the process locale. What formatDate
 * and encodeBase64 write, parseDate and decodeBase64 read back to the same whole second and the
 * same bytes.
 */
#include "platform/storage/PropertyListScalars.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace platform::propertylist::detail {
namespace {

constexpr std::string_view xmlWhitespace = " \t\r\n";

// Empty when the text is empty or all whitespace; otherwise the span from the first to the last
// non-whitespace character, so " 42\n" becomes "42".
std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(xmlWhitespace);
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(xmlWhitespace);
  return text.substr(first, last - first + 1);
}

template <typename Number, typename... Format>
std::optional<Number> parseWhole(std::string_view text, Format... format) {
  Number number{};
  const char* end = text.data() + text.size();
  const auto [stop, status] = std::from_chars(text.data(), end, number, format...);
  if (status != std::errc{} || stop != end) return std::nullopt;
  return number;
}

// The seconds of 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z, the dates four-digit years
// can spell.
constexpr std::int64_t earliestSecond = -62135596800;
constexpr std::int64_t latestSecond = 253402300799;

// Reads exactly `count` ASCII digits as a number; none when the field runs past the end of the
// text or holds any other character, a sign included.
std::optional<int> digitsAt(std::string_view text, std::size_t position, std::size_t count) {
  if (position + count > text.size()) return std::nullopt;
  int number = 0;
  for (const char digit : text.substr(position, count)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  return number;
}

constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The digit's value 0-63, or -1 for any character outside the alphabet; the caller handles '='
// before reaching this.
int base64Digit(char character) {
  const std::size_t index = base64Alphabet.find(character);
  return index == std::string_view::npos ? -1 : static_cast<int>(index);
}

}  // namespace

// Base 10 only, so "0x10" stops at 'x' and is refused; a number beyond the int64 range is refused,
// not clamped.
std::optional<std::int64_t> parseInteger(std::string_view text) {
  return parseWhole<std::int64_t>(trimmed(text), 10);
}

// Infinities and NaN are written by hand; to_chars with precision 17 prints 0.1 as
// "0.10000000000000001", and 64 bytes hold any such result.
std::string formatReal(double real) {
  if (std::isnan(real)) return "nan";
  if (std::isinf(real)) return real > 0 ? "inf" : "-inf";
  std::array<char, 64> buffer{};
  const auto [end, status] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), real,
                                           std::chars_format::general, 17);
  return std::string(buffer.data(), end);
}

// from_chars in general format also accepts "inf", "-inf" and "nan", so everything formatReal
// writes reads back.
std::optional<double> parseReal(std::string_view text) {
  return parseWhole<double>(trimmed(text), std::chars_format::general);
}

std::optional<std::string> formatDate(Date date) {
  using namespace std::chrono;
  const double seconds = date.timeIntervalSince1970;
  if (!std::isfinite(seconds)) return std::nullopt;
  // Flooring rather than truncating keeps negative instants right: -0.5 becomes -1, which formats
  // as 1969-12-31T23:59:59Z.
  const double whole = std::floor(seconds);
  if (whole < static_cast<double>(earliestSecond) || whole > static_cast<double>(latestSecond)) {
    return std::nullopt;
  }

  const sys_seconds instant{std::chrono::seconds{static_cast<std::int64_t>(whole)}};
  // Flooring to days keeps instant - day within one day and never negative, so the time-of-day
  // fields stay in range.
  const sys_days day = floor<days>(instant);
  const year_month_day calendar{day};
  const hh_mm_ss time{instant - day};

  std::array<char, 32> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%04d-%02u-%02uT%02d:%02d:%02d",
                static_cast<int>(calendar.year()), static_cast<unsigned>(calendar.month()),
                static_cast<unsigned>(calendar.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  // Whole seconds, as every reader of the format expects; the fraction is dropped.
  return std::string(buffer.data()) + "Z";
}

std::optional<Date> parseDate(std::string_view text) {
  using namespace std::chrono;
  text = trimmed(text);
  // "YYYY-MM-DDTHH:MM:SS", then an optional fraction and the "Z".
  constexpr std::size_t fractionStart = 19;
  // At least 20 characters, so every separator index checked here exists; "2026-12-14T09:36:42Z"
  // has dashes at 4 and 7, 'T' at 10, colons at 13 and 16.
  if (text.size() < fractionStart + 1 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || !text.ends_with('Z')) {
    return std::nullopt;
  }
  const auto yearNumber = digitsAt(text, 0, 4), monthNumber = digitsAt(text, 5, 2),
             dayNumber = digitsAt(text, 8, 2), hour = digitsAt(text, 11, 2),
             minute = digitsAt(text, 14, 2), second = digitsAt(text, 17, 2);
  if (!yearNumber || !monthNumber || !dayNumber || !hour || !minute || !second) {
    return std::nullopt;
  }
  const year_month_day calendar{year{*yearNumber}, month{static_cast<unsigned>(*monthNumber)},
                                day{static_cast<unsigned>(*dayNumber)}};
  // Year 0 is refused, as written dates start at 0001; calendar.ok() refuses days such as February
  // 30, and a 60th second is refused.
  if (*yearNumber == 0 || !calendar.ok() || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }

  double fraction = 0;
  // The characters between the seconds and the final 'Z': empty for whole seconds, otherwise '.'
  // and at least one digit, so ".25" gets "0" in front and parses as 0.25.
  const std::string_view rest = text.substr(fractionStart, text.size() - fractionStart - 1);
  if (!rest.empty()) {
    const bool digitsOnly = rest.size() > 1 && rest[0] == '.' &&
                            rest.find_first_not_of("0123456789", 1) == std::string_view::npos;
    if (!digitsOnly) return std::nullopt;
    fraction = *parseWhole<double>("0" + std::string(rest));
  }

  // sys_days counts days from 1970-01-01, so 1970-01-02T00:00:01Z gives 86401 seconds, to which
  // the fraction is added.
  const seconds sinceEpoch = sys_days{calendar}.time_since_epoch() + hours{*hour} +
                             minutes{*minute} + seconds{*second};
  return Date{static_cast<double>(sinceEpoch.count()) + fraction};
}

std::string encodeBase64(const Data& data) {
  std::string text;
  // Every three bytes, or the part of them left at the end, become four characters.
  text.reserve((data.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < data.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, data.size() - i);
    // Packs up to three bytes into 24 bits; a group of count bytes yields count+1 digits and '='
    // for the rest, so the two bytes "Ma" give "TWE=".
    std::uint32_t group = std::uint32_t{data[i]} << 16;
    if (count > 1) group |= std::uint32_t{data[i + 1]} << 8;
    if (count > 2) group |= data[i + 2];
    for (std::size_t j = 0; j < 4; ++j) {
      text += j <= count ? base64Alphabet[(group >> (18 - 6 * j)) & 0x3F] : '=';
    }
  }
  return text;
}

std::optional<Data> decodeBase64(std::string_view text) {
  Data data;
  std::uint32_t bits = 0;
  int bitCount = 0;
  std::size_t digitCount = 0;
  std::size_t paddingCount = 0;
  // Gathers six bits per digit and emits a byte whenever eight are held, masking off the emitted
  // bits so the accumulator stays below 14 bits.
  for (const char character : text) {
    if (xmlWhitespace.find(character) != std::string_view::npos) continue;
    if (character == '=') {
      ++paddingCount;
      continue;
    }
    const int digit = base64Digit(character);
    if (digit < 0 || paddingCount > 0) return std::nullopt;  // a digit after the padding
    ++digitCount;
    bits = (bits << 6) | static_cast<std::uint32_t>(digit);
    bitCount += 6;
    if (bitCount >= 8) {
      bitCount -= 8;
      data.push_back(static_cast<std::uint8_t>(bits >> bitCount));
      bits &= (1u << bitCount) - 1;
    }
  }
  // A lone digit in the last group carries no byte; padding, when present, fills the group.
  if (digitCount % 4 == 1 || paddingCount > 2) return std::nullopt;
  // Padding is optional, but when present it must complete a group of four: "TWE=" passes with 3
  // digits and 1 pad, while "TWE==" fails.
  if (paddingCount > 0 && (digitCount + paddingCount) % 4 != 0) return std::nullopt;
  return data;
}

}  // namespace platform::propertylist::detail
