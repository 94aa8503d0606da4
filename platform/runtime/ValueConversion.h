#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

namespace platform {

// How a property's C++ type maps to a property-list value, for key-value coding:
// toValue() gives no value for an absent optional, fromValue() gives none for a value of the
// wrong type, and className is the platform class of object-typed properties (none for
// scalars). Scalars take numbers, which convert into each other as the platform's number
// objects do, and strings, read as the platform's strings read themselves as numbers ("1"
// is 1, "abc" is 0, "yes" is true); any other type is refused.
template <class T>
struct ValueConversion;

template <>
struct ValueConversion<bool> {
  static constexpr const char* className = nullptr;
  static std::optional<Value> toValue(bool value) { return Value(value); }
  static std::optional<bool> fromValue(const Value& value) {
    if (const auto* string = value.asString()) return booleanValueOfText(*string);
    return value.asBoolean();
  }
};

template <>
struct ValueConversion<std::int64_t> {
  static constexpr const char* className = nullptr;
  static std::optional<Value> toValue(std::int64_t value) { return Value(value); }
  static std::optional<std::int64_t> fromValue(const Value& value) {
    if (const auto* string = value.asString()) return integerValueOfText(*string);
    return value.asInteger();
  }
};

template <>
struct ValueConversion<double> {
  static constexpr const char* className = nullptr;
  static std::optional<Value> toValue(double value) { return Value(value); }
  static std::optional<double> fromValue(const Value& value) {
    if (const auto* string = value.asString()) return realValueOfText(*string);
    return value.asReal();
  }
};

template <>
struct ValueConversion<std::string> {
  static constexpr const char* className = "String";
  static std::optional<Value> toValue(const std::string& value) { return Value(value); }
  static std::optional<std::string> fromValue(const Value& value) {
    if (const auto* string = value.asString()) return *string;
    return std::nullopt;
  }
};

template <>
struct ValueConversion<Date> {
  static constexpr const char* className = "Date";
  static std::optional<Value> toValue(Date value) { return Value(value); }
  static std::optional<Date> fromValue(const Value& value) {
    if (const auto* date = value.asDate()) return *date;
    return std::nullopt;
  }
};

template <>
struct ValueConversion<Dictionary> {
  static constexpr const char* className = "Dictionary";
  static std::optional<Value> toValue(const Dictionary& value) { return Value(value); }
  static std::optional<Dictionary> fromValue(const Value& value) {
    if (const auto* dictionary = value.asDictionary()) return *dictionary;
    return std::nullopt;
  }
};

// A list of strings is stored as an array; elements that are not strings are left out, so
// that one stray element does not cost the others.
template <>
struct ValueConversion<std::vector<std::string>> {
  static constexpr const char* className = "Array";
  static std::optional<Value> toValue(const std::vector<std::string>& strings) {
    Array array(strings.begin(), strings.end());
    return Value(std::move(array));
  }
  static std::optional<std::vector<std::string>> fromValue(const Value& value) {
    const auto* array = value.asArray();
    if (!array) return std::nullopt;
    std::vector<std::string> strings;
    for (const auto& element : *array) {
      if (const auto* string = element.asString()) strings.push_back(*string);
    }
    return strings;
  }
};

// An optional object: absent maps to no value; present values convert as T does.
template <class T>
struct ValueConversion<std::optional<T>> {
  static constexpr const char* className = ValueConversion<T>::className;
  static std::optional<Value> toValue(const std::optional<T>& value) {
    if (!value) return std::nullopt;
    return ValueConversion<T>::toValue(*value);
  }
  static std::optional<std::optional<T>> fromValue(const Value& value) {
    auto converted = ValueConversion<T>::fromValue(value);
    if (!converted) return std::nullopt;
    return std::optional<T>(std::move(*converted));
  }
};

}  // namespace platform
