/*
 * Turns a date pattern into a list of pieces once, in the constructor, and replays that list for
 * each date. Literal text and fields alternate in pieces_; stringFromDate() breaks the date into
 * local calendar fields with localtime_r and writes each field's number padded to its letter
 * count.
 */
#include "platform/base/DateFormatter.h"

#include <cassert>
#include <cmath>
#include <ctime>
#include <string_view>

namespace platform {
namespace {

constexpr std::string_view supportedFields = "dMyHms";

bool isLetter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

int fieldValue(char field, const std::tm& time) {
  switch (field) {
    case 'd': return time.tm_mday;
    case 'M': return time.tm_mon + 1;
    case 'y': return time.tm_year + 1900;
    case 'H': return time.tm_hour;
    case 'm': return time.tm_min;
    default: return time.tm_sec;
  }
}

// Plain ASCII digits, padded with zeros to `width`; a sign before them for a negative year.
std::string digits(int number, int width) {
  // Widening before negating keeps the lowest int from overflowing; -44 at width 4 gives "-0044",
  // and 123 at width 2 stays "123".
  std::string text = std::to_string(number < 0 ? -static_cast<long long>(number) : number);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  return number < 0 ? "-" + text : text;
}

}  // namespace

DateFormatter::DateFormatter(std::string dateFormat) : dateFormat_(std::move(dateFormat)) {
  const std::string_view pattern = dateFormat_;
  const auto appendText = [this](std::string_view text) {
    // Consecutive literal characters merge into one piece, so "dd 'at' HH:mm" parses to d/2, " at
    // ", H/2, ":", m/2.
    if (pieces_.empty() || pieces_.back().field != 0) pieces_.push_back({});
    pieces_.back().text += text;
  };
  bool quoted = false;
  for (std::size_t position = 0; position < pattern.size();) {
    const char character = pattern[position];
    if (character == '\'') {
      // A doubled quote is one literal quote inside or outside quoted text; a lone quote toggles
      // quoting, and an unclosed quote leaves the rest literal.
      const bool doubled = position + 1 < pattern.size() && pattern[position + 1] == '\'';
      if (doubled) appendText("'");
      if (!doubled) quoted = !quoted;
      position += doubled ? 2 : 1;
      continue;
    }
    if (quoted || !isLetter(character)) {
      appendText(pattern.substr(position++, 1));
      continue;
    }
    assert(supportedFields.find(character) != std::string_view::npos &&
           "date pattern letters are d, M, y, H, m and s");
    // The run of one letter sets the width: "yyyy" gives width 4. Where the assert is compiled
    // out, other letters become pieces that stringFromDate() writes back as the letters
    // themselves.
    const std::size_t end = pattern.find_first_not_of(character, position);
    const std::size_t width = (end == std::string_view::npos ? pattern.size() : end) - position;
    pieces_.push_back({character, static_cast<int>(width), {}});
    position += width;
  }
}

std::string DateFormatter::stringFromDate(Date date) const {
  const double seconds = std::floor(date.timeIntervalSince1970);
  // Well inside what time_t and the calendar's int years hold.
  constexpr double limit = 1e16;
  // floor sends -0.5 to -1, the second before the epoch; NaN fails the comparison and so, like
  // huge values, gives empty text.
  if (!(std::fabs(seconds) < limit)) return {};
  const auto time = static_cast<std::time_t>(seconds);
  // localtime_r need not look at TZ again by itself.
  tzset();
  std::tm fields{};
  if (!localtime_r(&time, &fields)) return {};

  std::string text;
  for (const Piece& piece : pieces_) {
    if (piece.field == 0) {
      text += piece.text;
    } else if (supportedFields.find(piece.field) == std::string_view::npos) {
      text.append(static_cast<std::size_t>(piece.width), piece.field);
    } else {
      text += digits(fieldValue(piece.field, fields), piece.width);
    }
  }
  return text;
}

}  // namespace platform
