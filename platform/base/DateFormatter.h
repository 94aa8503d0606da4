#pragma once

#include <string>
#include <vector>

#include "platform/base/Date.h"

namespace platform {

// Turns dates into text with a fixed pattern, in the process's time zone (TZ is read again
// at every call) and the "en_GB" locale's digits and Gregorian calendar, whatever locale the
// process runs in. Immutable once made; safe from any thread.
//
// The pattern's letters: d (day of the month), M (month), y (year), H (hour, 0-23),
// m (minute) and s (second); repeating a letter asks for at least that many digits, so "dd"
// gives "05". Text in single quotes is written as it is ('' gives one quote), and so is
// every character that is not a letter. No other letters are supported.
class DateFormatter {
 public:
  explicit DateFormatter(std::string dateFormat);

  [[nodiscard]] const std::string& dateFormat() const { return dateFormat_; }
  // The date as text; empty for a date the system's calendar cannot place (not a number,
  // or billions of years away).
  [[nodiscard]] std::string stringFromDate(Date date) const;

 private:
  // A piece of the pattern: literal text, or a field (its letter) with its width.
  struct Piece {
    char field = 0;
    int width = 0;
    std::string text;
  };

  std::string dateFormat_;
  std::vector<Piece> pieces_;
};

}  // namespace platform
