#pragma once

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/base/Date.h"

namespace platform {

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

// A property-list value: null, boolean, 64-bit integer, double, string, date, data,
// array or dictionary. A plain value type: copies are deep, equality compares contents.
// Booleans, integers and doubles are all numbers and convert into one another the way
// the platform's number objects do (asInteger() of 2.7 is 2, asBoolean() of 0.0 is false).
class Value {
 public:
  enum class Type { Null, Boolean, Integer, Real, String, Date, Data, Array, Dictionary };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool boolean) : storage_(boolean) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  Value(Integer integer) : storage_(static_cast<std::int64_t>(integer)) {}
  Value(double real) : storage_(real) {}
  Value(std::string string) : storage_(std::move(string)) {}
  Value(const char* string) : storage_(std::string(string)) {}
  Value(platform::Date date) : storage_(date) {}
  Value(platform::Data data) : storage_(std::move(data)) {}
  Value(platform::Array array) : storage_(std::move(array)) {}
  Value(platform::Dictionary dictionary) : storage_(std::move(dictionary)) {}

  [[nodiscard]] Type type() const { return static_cast<Type>(storage_.index()); }
  [[nodiscard]] bool isNull() const { return type() == Type::Null; }
  [[nodiscard]] bool isNumber() const;

  // Numbers convert into each other; every other type gives no value.
  [[nodiscard]] std::optional<bool> asBoolean() const;
  [[nodiscard]] std::optional<std::int64_t> asInteger() const;
  [[nodiscard]] std::optional<double> asReal() const;

  // The contained object, or null when the value holds another type.
  [[nodiscard]] const std::string* asString() const { return std::get_if<std::string>(&storage_); }
  [[nodiscard]] const platform::Date* asDate() const { return std::get_if<platform::Date>(&storage_); }
  [[nodiscard]] const platform::Data* asData() const { return std::get_if<platform::Data>(&storage_); }
  [[nodiscard]] const platform::Array* asArray() const { return std::get_if<platform::Array>(&storage_); }
  [[nodiscard]] const platform::Dictionary* asDictionary() const {
    return std::get_if<platform::Dictionary>(&storage_);
  }

  // A short text for logs and failing tests, e.g. {"a" = (1, "x"); }.
  [[nodiscard]] std::string description() const;

  bool operator==(const Value&) const = default;

 private:
  // The order matches Type.
  std::variant<std::monostate, bool, std::int64_t, double, std::string, platform::Date,
               platform::Data, platform::Array, platform::Dictionary>
      storage_;
};

// Text read as a number the way the platform's strings read themselves (their longLongValue,
// doubleValue and boolValue): spaces and tabs at the start are skipped, then the longest
// prefix that forms a number is read, so "12abc" gives 12 and "abc" gives 0. Whatever the
// process's locale.
// Saturates at the integer limits, as the platform's strings do on overflow.
[[nodiscard]] std::int64_t integerValueOfText(std::string_view text);
// Plus or minus infinity on overflow.
[[nodiscard]] double realValueOfText(std::string_view text);
// True when, past an optional sign and any zeros, the text goes on with "Y", "y", "T", "t"
// or a digit 1-9: "yes", "true", "1", "-02" are true; "no", "0", "0.5", "" are false.
[[nodiscard]] bool booleanValueOfText(std::string_view text);

// Writes description(), so that failing tests show the value.
std::ostream& operator<<(std::ostream& stream, const Value& value);

}  // namespace platform
