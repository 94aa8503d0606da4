/*
 * Answers key-value requests by finding the accessor declared under the key and calling its stored
 * get, set or observe function; an unknown key gives none, false or an inactive subscription.
 */
#include "platform/runtime/KeyValueCoding.h"

#include <algorithm>

namespace platform {

std::vector<std::string> KeyValueCoding::propertyNames() const {
  std::vector<std::string> names;
  names.reserve(accessors_.size());
  for (const auto& accessor : accessors_) names.push_back(accessor.name);
  return names;
}

std::optional<Value> KeyValueCoding::valueForKey(std::string_view key) const {
  const auto* accessor = find(key);
  if (!accessor) return std::nullopt;
  return accessor->get();
}

bool KeyValueCoding::setValueForKey(std::string_view key, const std::optional<Value>& value) {
  const auto* accessor = find(key);
  // The accessor's set does the conversion and the absent-value check; with no accessor the result
  // is false and nothing is called.
  return accessor && accessor->set(value);
}

Subscription KeyValueCoding::observeValueForKey(std::string_view key,
                                                std::function<void(const KeyValueChange&)> observer,
                                                ObserveInitial initial) {
  const auto* accessor = find(key);
  if (!accessor) return Subscription();
  return accessor->observe(std::move(observer), initial);
}

std::optional<std::string> KeyValueCoding::classOfPropertyNamed(std::string_view key) const {
  const auto* accessor = find(key);
  if (!accessor) return std::nullopt;
  return accessor->className;
}

const KeyValueCoding::Accessor* KeyValueCoding::find(std::string_view key) const {
  // A linear search in declaration order; if one name were declared twice, the first declaration
  // wins.
  auto found = std::find_if(accessors_.begin(), accessors_.end(),
                            [key](const Accessor& accessor) { return accessor.name == key; });
  return found == accessors_.end() ? nullptr : &*found;
}

}  // namespace platform
