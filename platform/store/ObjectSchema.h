#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"

namespace platform {

struct ObjectSchema;

// What a stored property holds.
enum class PropertyType {
  String,   // text; may be null unless the property is required
  Integer,  // a 64-bit signed integer; never null
  List,     // an ordered to-many list of records of another (or the same) class
};

struct PropertySchema {
  // A string that may be null, starting as `defaultValue` (null without one).
  [[nodiscard]] static PropertySchema string(std::string name, std::optional<std::string> defaultValue = std::nullopt);
  // A string that is never null: a record cannot be stored until it is set.
  [[nodiscard]] static PropertySchema requiredString(std::string name);
  [[nodiscard]] static PropertySchema integer(std::string name, std::int64_t defaultValue = 0);
  // An ordered list of records of the class that `objectSchema` declares.
  [[nodiscard]] static PropertySchema list(std::string name, const ObjectSchema& (*objectSchema)());

  std::string name;
  PropertyType type = PropertyType::String;
  bool required = false;
  Value defaultValue;  // a new record's value
  const ObjectSchema& (*objectSchema)() = nullptr;
};

// A stored class as declared in code, e.g. by a record class's static schema(). Its names
// become the database's table and column names, so they come from code only and are plain
// identifiers (letters, digits and "_", not starting with a digit). Every class has a
// primary key: a String or Integer property whose value is unique and never null.
struct ObjectSchema {
  std::string className;
  std::string primaryKey;
  std::vector<PropertySchema> properties;

  // The position of the property called `name` in `properties`; the property must exist.
  [[nodiscard]] std::size_t indexOf(std::string_view name) const;
  // Whether the declaration follows the rules above.
  [[nodiscard]] bool isValid() const;
};

}  // namespace platform
