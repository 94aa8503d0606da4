/*
 * Converts between Value and text. Lenient readers take the numeric or boolean prefix of a string
 * and never fail. asInteger and asReal convert among the number kinds, each handing the kinds it
 * does not hold directly to the other. description renders any Value, recursing into arrays and
 * dictionaries.
 */
#include "platform/base/Value.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>
#include <ostream>
#include <type_traits>


namespace platform {
namespace {

// Truncates toward zero like a cast, but saturates instead of overflowing (NaN gives 0).
std::int64_t truncatedToInteger(double real) {
  using Limits = std::numeric_limits<std::int64_t>;
  // NaN comes first because every comparison with it is false, so it would otherwise reach the
  // cast.
  if (std::isnan(real)) return 0;
  // 2^63 is exact as a double; anything at or past it does not fit.
  if (real >= 9223372036854775808.0) return Limits::max();
  // -2^63 is exact as a double, so -1e19 saturates to the minimum, while -0.9 truncates to 0.
  if (real <= static_cast<double>(Limits::min())) return Limits::min();
  return static_cast<std::int64_t>(real);
}

std::string quoted(const std::string& text) {
  std::string result = "\"";
  for (const char character : text) {
    // Quotes and backslashes get a backslash in front; a newline becomes the two characters "\n",
    // so the result stays on one line.
    if (character == '"' || character == '\\') result += '\\';
    if (character == '\n') {
      result += "\\n";
      continue;
    }
    result += character;
  }
  result += '"';
  return result;
}

std::string realText(double real) {
  char buffer[64];
  // to_chars with no format writes the shortest text that reads back as the same double: 0.1 is
  // "0.1".
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, real);
  return std::string(buffer, written.ptr);
}

// ISO 8601 in UTC to the second, e.g. "2001-01-01T00:00:00Z".
std::string dateText(Date date) {
  // floor, not truncation, keeps times before 1970 in their own second: -0.5 gives -1, which is
  // "1969-12-31T23:59:59Z".
  const double seconds = std::floor(date.timeIntervalSince1970);
  // Beyond any calendar year gmtime can name: show the raw number rather than fail.
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return realText(seconds);
  const auto time = static_cast<std::time_t>(seconds);
  std::tm fields{};
  if (!gmtime_r(&time, &fields)) return realText(seconds);
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &fields);
  return std::string(buffer, length);
}

std::string dataText(const Data& data) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string result = "<";
  for (const std::uint8_t byte : data) {
    // Each byte becomes two lower-case hex digits: {0x0a, 0xff} gives "<0aff>".
    result += kHexDigits[byte >> 4];
    result += kHexDigits[byte & 0x0f];
  }
  result += '>';
  return result;
}

// The text past the spaces and tabs it starts with.
std::string_view withoutLeadingSpace(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view{} : text.substr(first);
}

bool isDigit(char character) { return character >= '0' && character <= '9'; }

// The length of the run of digits at `position`.
std::size_t digitsAt(std::string_view text, std::size_t position) {
  std::size_t end = position;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - position;
}

}  // namespace

std::int64_t integerValueOfText(std::string_view text) {
  text = withoutLeadingSpace(text);
  const bool negative = text.starts_with('-');
  // Only one sign is taken, and only the digits right after it count: " -42abc" gives -42, while
  // "+-5" and "abc" give 0.
  if (negative || text.starts_with('+')) text.remove_prefix(1);
  const std::string_view digits = text.substr(0, digitsAt(text, 0));
  // Read as a magnitude, so that the most negative number and overflow come out exact; no
  // digits leave it 0.
  std::uint64_t magnitude = 0;
  const auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  const bool overflowed = status == std::errc::result_out_of_range;
  using Limits = std::numeric_limits<std::int64_t>;
  // The negative limit is one larger in magnitude, so 9223372036854775808 fits only after a "-".
  const std::uint64_t largest = static_cast<std::uint64_t>(Limits::max()) + (negative ? 1 : 0);
  if (overflowed || magnitude > largest) return negative ? Limits::min() : Limits::max();
  // Negating in unsigned arithmetic turns a magnitude of 2^63 into the most negative number
  // exactly.
  return negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
}

double realValueOfText(std::string_view text) {
  text = withoutLeadingSpace(text);
  // The longest prefix of the form [sign] digits [. digits] [exponent], with a digit before
  // the exponent.
  std::size_t length = text.starts_with('-') || text.starts_with('+') ? 1 : 0;
  std::size_t mantissaDigits = digitsAt(text, length);
  length += mantissaDigits;
  if (length < text.size() && text[length] == '.') {
    const std::size_t fractionDigits = digitsAt(text, length + 1);
    mantissaDigits += fractionDigits;
    // A point is taken only if some digit stands on either side of it: ".5" and "5." are both
    // accepted, while "." alone has no mantissa digits and gives 0.
    if (mantissaDigits > 0) length += 1 + fractionDigits;
  }
  if (mantissaDigits == 0) return 0;
  if (length < text.size() && (text[length] == 'e' || text[length] == 'E')) {
    std::size_t exponent = length + 1;
    if (exponent < text.size() && (text[exponent] == '-' || text[exponent] == '+')) ++exponent;
    const std::size_t exponentDigits = digitsAt(text, exponent);
    // An "e" with no digits after it is left out: "1e" reads as 1 and "2e+" as 2.
    if (exponentDigits > 0) length = exponent + exponentDigits;
  }
  // strtod in the "C" locale rounds as from_chars does and, unlike it, says which way a
  // number out of range went (infinity, or zero).
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string number(text.substr(0, length));
  return strtod_l(number.c_str(), nullptr, cLocale);
}

bool booleanValueOfText(std::string_view text) {
  text = withoutLeadingSpace(text);
  if (text.starts_with('-') || text.starts_with('+')) text.remove_prefix(1);
  // Leading zeros are skipped: "0009" is true, while "0", "-0" and "" are false, and so is "0.5",
  // whose first non-zero character is ".".
  const std::size_t first = text.find_first_not_of('0');
  if (first == std::string_view::npos) return false;
  const char character = text[first];
  return character == 'Y' || character == 'y' || character == 'T' || character == 't' ||
         (character >= '1' && character <= '9');
}

bool Value::isNumber() const {
  const Type kind = type();
  return kind == Type::Boolean || kind == Type::Integer || kind == Type::Real;
}

std::optional<bool> Value::asBoolean() const {
  // Every number kind goes through asReal; NaN compares unequal to 0, so it counts as true.
  const std::optional<double> real = asReal();
  if (!real) return std::nullopt;
  return *real != 0;
}

std::optional<std::int64_t> Value::asInteger() const {
  if (const auto* integer = std::get_if<std::int64_t>(&storage_)) return *integer;
  if (const auto* boolean = std::get_if<bool>(&storage_)) return *boolean ? 1 : 0;
  // Reals truncate toward zero and saturate: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* real = std::get_if<double>(&storage_)) return truncatedToInteger(*real);
  return std::nullopt;
}

std::optional<double> Value::asReal() const {
  if (const auto* real = std::get_if<double>(&storage_)) return *real;
  // Every other kind defers to asInteger, which has no value for strings, dates, data or
  // collections.
  const std::optional<std::int64_t> integer = asInteger();
  if (!integer) return std::nullopt;
  return static_cast<double>(*integer);
}

std::string Value::description() const {
  return std::visit(
      [](const auto& content) -> std::string {
        using Content = std::decay_t<decltype(content)>;
        if constexpr (std::is_same_v<Content, std::monostate>) {
          return "null";
        } else if constexpr (std::is_same_v<Content, bool>) {
          return content ? "true" : "false";
        } else if constexpr (std::is_same_v<Content, std::int64_t>) {
          return std::to_string(content);
        } else if constexpr (std::is_same_v<Content, double>) {
          return realText(content);
        } else if constexpr (std::is_same_v<Content, std::string>) {
          return quoted(content);
        } else if constexpr (std::is_same_v<Content, platform::Date>) {
          return dateText(content);
        } else if constexpr (std::is_same_v<Content, platform::Data>) {
          return dataText(content);
        } else if constexpr (std::is_same_v<Content, platform::Array>) {
          std::string result = "(";
          // Arrays render as "(1, 2)", each element through its own description.
          for (std::size_t index = 0; index < content.size(); ++index) {
            if (index > 0) result += ", ";
            result += content[index].description();
          }
          return result + ")";
        } else {
          static_assert(std::is_same_v<Content, platform::Dictionary>);
          std::string result = "{";
          for (const auto& [key, value] : content) {
            // Every entry, the last included, is followed by "; ", as in {"a" = 1; }.
            result += quoted(key) + " = " + value.description() + "; ";
          }
          return result + "}";
        }
      },
      storage_);
}

std::ostream& operator<<(std::ostream& stream, const Value& value) {
  return stream << value.description();
}

}  // namespace platform
