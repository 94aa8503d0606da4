/*
 * Builds property declarations and checks class declarations before the store turns their names
 * into SQL table and column names.
 */
#include "platform/store/ObjectSchema.h"

#include <algorithm>
#include <cstdlib>
#include <set>

#include "platform/base/Log.h"

namespace platform {
namespace {

// ASCII only: "2nd", "first-name" and the empty name fail, "_first2" passes.
bool isIdentifier(std::string_view name) {
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char character) {
    return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
           (character >= '0' && character <= '9') || character == '_';
  });
}

bool isValidProperty(const PropertySchema& property) {
  // "_id" is the row identity the store adds to every table.
  if (!isIdentifier(property.name) || property.name == "_id") return false;
  // A List property must name its listed class, and a property of any other type must not.
  return (property.type == PropertyType::List) == (property.objectSchema != nullptr);
}

}  // namespace

PropertySchema PropertySchema::string(std::string name, std::optional<std::string> defaultValue) {
  // Without a default the value is a null Value, which a new column gets as DEFAULT NULL.
  return PropertySchema{std::move(name), PropertyType::String, false,
                        defaultValue ? Value(std::move(*defaultValue)) : Value(), nullptr};
}

PropertySchema PropertySchema::requiredString(std::string name) {
  return PropertySchema{std::move(name), PropertyType::String, true, Value(), nullptr};
}

PropertySchema PropertySchema::integer(std::string name, std::int64_t defaultValue) {
  return PropertySchema{std::move(name), PropertyType::Integer, false, Value(defaultValue), nullptr};
}

PropertySchema PropertySchema::list(std::string name, const ObjectSchema& (*objectSchema)()) {
  return PropertySchema{std::move(name), PropertyType::List, false, Value(), objectSchema};
}

// Linear search by name; the position found is also the index into a record's values.
std::size_t ObjectSchema::indexOf(std::string_view name) const {
  const auto found = std::find_if(properties.begin(), properties.end(),
                                  [&](const PropertySchema& property) { return property.name == name; });
  if (found == properties.end()) {
    // A name from code that the class does not declare: going on would read past the list.
    log("Object store: class %s declares no property \"%.*s\"", className.c_str(), static_cast<int>(name.size()),
        name.data());
    std::abort();
  }
  return static_cast<std::size_t>(found - properties.begin());
}

bool ObjectSchema::isValid() const {
  if (!isIdentifier(className)) return false;
  // A name seen twice makes the set insert fail; the views point into properties, which outlive
  // the set.
  std::set<std::string_view> names;
  for (const auto& property : properties) {
    if (!isValidProperty(property) || !names.insert(property.name).second) return false;
  }
  const auto key = std::find_if(properties.begin(), properties.end(),
                                [&](const PropertySchema& property) { return property.name == primaryKey; });
  // The primary key must name a declared property, and that property must not be a List.
  return key != properties.end() && key->type != PropertyType::List;
}

}  // namespace platform
