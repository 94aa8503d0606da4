/*
 * Keeps a record's property values either in memory or in its store, depending on whether store_
 * is set. While it is null, reads and writes use values_, which starts with each declared default
 * in schema order. Once a store is attached, each read and write goes to the store by schema, row
 * and property index. The typed accessors turn a property name into its schema index, check the
 * declared type in debug builds, and then share the one value/setValue pair.
 */
#include "platform/store/StoredObject.h"

#include <cassert>

#include "platform/store/ObjectStore.h"

namespace platform {

// lists_ gets one empty entry per property, and values_ is filled in schema order, so entry i of
// either matches properties[i].
StoredObject::StoredObject(const ObjectSchema& schema)
    : schema_(schema), lists_(schema.properties.size()) {
  values_.reserve(schema.properties.size());
  for (const PropertySchema& property : schema.properties) values_.push_back(property.defaultValue);
}

StoredObject::~StoredObject() = default;

bool StoredObject::isInvalidated() const {
  if (!isManaged()) return false;
  // Row 0 marks a cancelled add. Otherwise the store is asked whether the row still exists, so a
  // deletion by any thread shows here.
  return row_ == 0 || !store_->rowExists(schema_, row_);
}

bool StoredObject::isSameObject(const StoredObject& other) const {
  if (this == &other) return true;
  // Managed records match only on the same store, the very same schema object (compared by
  // address) and an equal nonzero row. Two unmanaged records holding equal values never match.
  return isManaged() && store_ == other.store_ && &schema_ == &other.schema_ && row_ != 0 && row_ == other.row_;
}

Value StoredObject::primaryKeyValue() const { return value(schema_.indexOf(schema_.primaryKey)); }

std::optional<std::string> StoredObject::stringValue(std::string_view property) const {
  const Value stored = value(indexOf(property, PropertyType::String));
  // A null value, or one that is not a string, reads as nullopt.
  if (const std::string* text = stored.asString()) return *text;
  return std::nullopt;
}

void StoredObject::setStringValue(std::string_view property, std::optional<std::string> value) {
  setValue(indexOf(property, PropertyType::String), value ? Value(std::move(*value)) : Value());
}

std::int64_t StoredObject::integerValue(std::string_view property) const {
  // A null or non-integer value reads as 0.
  return value(indexOf(property, PropertyType::Integer)).asInteger().value_or(0);
}

void StoredObject::setIntegerValue(std::string_view property, std::int64_t value) {
  setValue(indexOf(property, PropertyType::Integer), Value(value));
}

std::size_t StoredObject::indexOf(std::string_view property, [[maybe_unused]] PropertyType type) const {
  const std::size_t index = schema_.indexOf(property);
  // The check exists only in debug builds. Under NDEBUG `type` goes unused, which is why it is
  // marked maybe_unused.
  assert(schema_.properties[index].type == type && "a property is used as the type it is declared with");
  return index;
}

Value StoredObject::value(std::size_t property) const {
  if (!isManaged()) return values_[property];
  // A cancelled add (row 0) reads as null without asking the store.
  return row_ == 0 ? Value() : store_->readValue(schema_, row_, property);
}

void StoredObject::setValue(std::size_t property, Value value) {
  if (!isManaged()) {
    values_[property] = std::move(value);
    return;
  }
  // Other threads find the record again by its key.
  assert(schema_.properties[property].name != schema_.primaryKey && "a stored record keeps its primary key");
  store_->writeValue(schema_, row_, property, value);
}

}  // namespace platform
