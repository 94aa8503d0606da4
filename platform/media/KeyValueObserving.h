#pragma once

// Private to platform/media: observing a property as key-value observers see it.

#include <functional>
#include <utility>

#include "platform/base/Value.h"
#include "platform/media/MediaTime.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/ObservedProperty.h"

namespace platform::media_detail {

// Observes `property`, handing `observer` its values as property-list values.
template <class T, class ToValue>
[[nodiscard]] Subscription observeAsValues(ObservedProperty<T>& property,
                                           std::function<void(const KeyValueChange&)> observer,
                                           ObserveInitial initial, ToValue toValue) {
  return property.observe(
      [observer = std::move(observer), toValue](const PropertyChange<T>& change) {
        KeyValueChange valueChange;
        valueChange.newValue = toValue(change.newValue);
        if (change.oldValue) valueChange.oldValue = toValue(*change.oldValue);
        observer(valueChange);
      },
      initial);
}

[[nodiscard]] inline Value timeValue(const MediaTime& time) { return Value(time.asDictionary()); }

}  // namespace platform::media_detail
