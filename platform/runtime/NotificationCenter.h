#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/runtime/Subscription.h"

namespace platform {

// A notification: its name, the object that sent it (compared by address only, may be
// null) and extra information.
struct Notification {
  std::string name;
  const void* object = nullptr;
  Dictionary userInfo;
};

// Delivers posted notifications to the observers of their name, synchronously on the
// posting thread, in the order the observers registered. Thread-safe; an observer may post,
// add or remove observers from inside its block. Once its subscription is cancelled, an
// observer is not called again and no call to it is running: the cancel waits for calls
// under way on other threads.
class NotificationCenter {
 public:
  [[nodiscard]] static NotificationCenter& defaultCenter();

  // Observes notifications called `name` from `object`, or from any sender when `object` is
  // null. The observation lasts as long as the subscription.
  [[nodiscard]] Subscription addObserver(std::string name, const void* object,
                                         std::function<void(const Notification&)> block);

  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Dictionary userInfo = {});

 public:
  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

 private:
  struct Observer;
  // Shared with the subscriptions, so that cancelling works after the center is gone.
  struct Observers {
    std::mutex mutex;
    std::vector<std::shared_ptr<Observer>> list;
  };
  std::shared_ptr<Observers> observers_;
};

}  // namespace platform
