/*
 * Delivers each posted notification to the registered observers whose name and sender match,
 * calling their blocks on the posting thread. addObserver puts a shared Observer into the
 * mutex-guarded list and returns a Subscription that removes it. post copies the matching
 * observers under the lock and calls them after releasing it, so a block can post, add or cancel
 * without deadlocking. Each call goes through the observer's gate, which the cancel closes before
 * erasing the entry.
 */
#include "platform/runtime/NotificationCenter.h"

#include <algorithm>

#include "platform/runtime/DeliveryGate.h"

namespace platform {

struct NotificationCenter::Observer {
  std::string name;
  const void* object;
  std::function<void(const Notification&)> block;
  // Closed by the removal, which stops the later calls of a post under way and waits for
  // those running.
  DeliveryGate gate;

  [[nodiscard]] bool wants(const Notification& notification) const {
    // A null observer object matches any sender: an observer given object A gets posts from A
    // only, while one given null gets them from any sender.
    return name == notification.name && (!object || object == notification.object);
  }
};

NotificationCenter::NotificationCenter() : observers_(std::make_shared<Observers>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  // Heap-allocated and never deleted, so the default center stays usable while other statics are
  // destroyed.
  static NotificationCenter* instance = new NotificationCenter;
  return *instance;
}

Subscription NotificationCenter::addObserver(std::string name, const void* object,
                                             std::function<void(const Notification&)> block) {
  auto observer = std::make_shared<Observer>();
  observer->name = std::move(name);
  observer->object = object;
  observer->block = std::move(block);
  {
    const std::lock_guard lock(observers_->mutex);
    observers_->list.push_back(observer);
  }
  // Holds only weak pointers: cancelling does nothing once the observer is released, and after the
  // list is gone it still closes the gate.
  return Subscription([weakObservers = std::weak_ptr<Observers>(observers_),
                       weakObserver = std::weak_ptr<Observer>(observer)] {
    auto observer = weakObserver.lock();
    if (!observer) return;
    // Closed before erasing, so a post that already copied this observer into its receivers cannot
    // call it afterwards.
    observer->gate.close();
    auto observers = weakObservers.lock();
    if (!observers) return;
    const std::lock_guard lock(observers->mutex);
    std::erase(observers->list, observer);
  });
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<std::shared_ptr<Observer>> receivers;
  {
    const std::lock_guard lock(observers_->mutex);
    for (const auto& observer : observers_->list) {
      if (observer->wants(notification)) receivers.push_back(observer);
    }
  }
  for (const auto& observer : receivers) {
    observer->gate.pass([&] { observer->block(notification); });
  }
}

void NotificationCenter::post(std::string name, const void* object, Dictionary userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

}  // namespace platform
