#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Value.h"
#include "platform/runtime/ObservedProperty.h"
#include "platform/runtime/Subscription.h"
#include "platform/runtime/ValueConversion.h"

namespace platform {

// A change of a property seen through key-value coding: no value stands for an absent one.
struct KeyValueChange {
  std::optional<Value> newValue;
  std::optional<Value> oldValue;
};

// Key-value coding and observing: an object that declares its observed properties by name,
// in declaration order, so that they can be listed, read, set and observed as property-list
// values. Reads and sets are as thread-safe as the properties themselves.
class KeyValueCoding {
 public:
  virtual ~KeyValueCoding() = default;

  // The declared property names, in declaration order.
  [[nodiscard]] std::vector<std::string> propertyNames() const;
  [[nodiscard]] bool hasProperty(std::string_view key) const { return find(key) != nullptr; }

  // The value, or none for an unknown key or an absent value.
  [[nodiscard]] std::optional<Value> valueForKey(std::string_view key) const;
  // Sets the property from a property-list value; numbers convert to the property's scalar
  // type. Returns false, and changes nothing, for an unknown key, a value of the wrong type,
  // or no value for a property that cannot be absent.
  [[nodiscard]] bool setValueForKey(std::string_view key, const std::optional<Value>& value);
  // Observes every set of the property; an unknown key gives an inactive subscription.
  [[nodiscard]] Subscription observeValueForKey(std::string_view key,
                                                std::function<void(const KeyValueChange&)> observer,
                                                ObserveInitial initial = ObserveInitial::No);
  // The object class of an object-typed property ("String", "Date", "Dictionary", "Array"),
  // or none for a scalar property or an unknown key.
  [[nodiscard]] std::optional<std::string> classOfPropertyNamed(std::string_view key) const;

 protected:
  KeyValueCoding() = default;
  KeyValueCoding(const KeyValueCoding&) = delete;
  KeyValueCoding& operator=(const KeyValueCoding&) = delete;

  // Declares a property under `name`; the property must outlive this object's use of it
  // (declare members of the object itself).
  template <class T>
  void declareProperty(std::string name, ObservedProperty<T>& property) {
    using Conversion = ValueConversion<T>;
    Accessor accessor;
    accessor.name = std::move(name);
    if (Conversion::className) accessor.className = Conversion::className;
    accessor.get = [&property] { return Conversion::toValue(property.get()); };
    accessor.set = [&property](const std::optional<Value>& value) {
      if (!value) {
        if constexpr (IsOptional<T>::value) {
          property.set(T{});
          return true;
        }
        return false;
      }
      auto converted = Conversion::fromValue(*value);
      if (!converted) return false;
      property.set(std::move(*converted));
      return true;
    };
    accessor.observe = [&property](std::function<void(const KeyValueChange&)> observer,
                                   ObserveInitial initial) {
      return property.observe(
          [observer = std::move(observer)](const PropertyChange<T>& change) {
            KeyValueChange keyValueChange;
            keyValueChange.newValue = Conversion::toValue(change.newValue);
            if (change.oldValue) keyValueChange.oldValue = Conversion::toValue(*change.oldValue);
            observer(keyValueChange);
          },
          initial);
    };
    accessors_.push_back(std::move(accessor));
  }

 private:
  template <class T>
  struct IsOptional : std::false_type {};
  template <class T>
  struct IsOptional<std::optional<T>> : std::true_type {};

  struct Accessor {
    std::string name;
    std::optional<std::string> className;
    std::function<std::optional<Value>()> get;
    std::function<bool(const std::optional<Value>&)> set;
    std::function<Subscription(std::function<void(const KeyValueChange&)>, ObserveInitial)> observe;
  };
  [[nodiscard]] const Accessor* find(std::string_view key) const;

  std::vector<Accessor> accessors_;
};

}  // namespace platform
