#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "platform/runtime/DeliveryGate.h"
#include "platform/runtime/Subscription.h"

namespace platform {

// Whether a new observer is called at once with the current value.
enum class ObserveInitial { No, Yes };

template <class T>
struct PropertyChange {
  T newValue;
  std::optional<T> oldValue;  // absent for the initial call
};

// A property whose every set is reported to its observers, with the new and old value,
// whether the value changed or not (the platform's key-value observing does the same).
// get() and set() are safe from any thread: the value is copied under a lock, and observers
// run on the setting thread after the lock is released, in the order they registered. Once
// its subscription is cancelled, an observer is not called again and no call to it is
// running: the cancel waits for calls under way on other threads.
template <class T>
class ObservedProperty {
 public:
  using Observer = std::function<void(const PropertyChange<T>&)>;

  explicit ObservedProperty(T initial = T{}) : state_(std::make_shared<State>(std::move(initial))) {}
  ObservedProperty(const ObservedProperty&) = delete;
  ObservedProperty& operator=(const ObservedProperty&) = delete;

  [[nodiscard]] T get() const {
    std::lock_guard lock(state_->mutex);
    return state_->value;
  }

  void set(T newValue) {
    T oldValue;
    std::vector<std::shared_ptr<Entry>> observers;
    {
      std::lock_guard lock(state_->mutex);
      oldValue = std::exchange(state_->value, newValue);
      observers = state_->observers;
    }
    const PropertyChange<T> change{std::move(newValue), std::move(oldValue)};
    for (const auto& entry : observers) {
      entry->gate.pass([&] { entry->observer(change); });
    }
  }

  [[nodiscard]] Subscription observe(Observer observer, ObserveInitial initial = ObserveInitial::No) {
    auto entry = std::make_shared<Entry>(std::move(observer));
    {
      std::lock_guard lock(state_->mutex);
      state_->observers.push_back(entry);
    }
    if (initial == ObserveInitial::Yes) entry->observer(PropertyChange<T>{get(), std::nullopt});
    return Subscription([weakState = std::weak_ptr<State>(state_), entry] {
      entry->gate.close();
      auto state = weakState.lock();
      if (!state) return;
      std::lock_guard lock(state->mutex);
      std::erase(state->observers, entry);
    });
  }

 private:
  struct Entry {
    explicit Entry(Observer observer) : observer(std::move(observer)) {}
    Observer observer;
    DeliveryGate gate;
  };
  struct State {
    explicit State(T initial) : value(std::move(initial)) {}
    mutable std::mutex mutex;
    T value;
    std::vector<std::shared_ptr<Entry>> observers;
  };
  std::shared_ptr<State> state_;
};

}  // namespace platform
