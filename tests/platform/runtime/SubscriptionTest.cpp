/*
 * Checks what cancel() guarantees for two kinds of registration: NotificationCenter observers and
 * ObservedProperty observers. A cancel() must wait for a delivery running on another thread, and
 * no delivery may follow it. An observer may also cancel its own subscription while it is being
 * delivered to. For each kind, kinds() gives an observe function, which turns a plain callback
 * into that kind's Subscription, and a deliver function, which sets off one delivery. Each test
 * loops over both kinds with the same code.
 */
#include "platform/runtime/Subscription.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ObservedProperty.h"

namespace platform {
namespace {

// What cancelling guarantees holds for every kind of registration.
class SubscriptionTest : public testing::Test {
 protected:
  struct Kind {
    const char* name;
    // Wraps a plain callback into a Subscription of this kind.
    std::function<Subscription(std::function<void()> observer)> observe;
    std::function<void()> deliver;
  };

  std::vector<Kind> kinds() {
    return {
        {"notification observer",
         [this](std::function<void()> observer) {
           return center.addObserver("Done", nullptr,
                                     [observer](const Notification&) { observer(); });
         },
         [this] { center.post("Done"); }},
        {"property observer",
         [this](std::function<void()> observer) {
           return property.observe([observer](const PropertyChange<int>&) { observer(); });
         },
         [this] { property.set(1); }},
    };
  }

  NotificationCenter center;
  ObservedProperty<int> property;
};

TEST_F(SubscriptionTest, CancelWaitsForADeliveryRunningOnAnotherThread) {
  for (const auto& kind : kinds()) {
    std::mutex mutex;
    std::condition_variable changed;
    bool delivering = false;
    bool cancelReturned = false;
    bool cancelReturnedDuringDelivery = false;
    int deliveries = 0;
    auto subscription = kind.observe([&] {
      std::unique_lock lock(mutex);
      ++deliveries;
      delivering = true;
      changed.notify_all();
      // Held open a while: a cancel that did not wait for the delivery returns meanwhile.
      cancelReturnedDuringDelivery =
          changed.wait_for(lock, std::chrono::milliseconds(200), [&] { return cancelReturned; });
    });

    // Delivers on another thread, so that cancel() below races a running delivery.
    std::thread deliverer(kind.deliver);
    {
      std::unique_lock lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return delivering; }))
          << kind.name;
    }
    // The delivery is held in its wait here; cancel() must block until the observer returns.
    subscription.cancel();
    {
      const std::lock_guard lock(mutex);
      cancelReturned = true;
      changed.notify_all();
    }
    deliverer.join();
    EXPECT_FALSE(cancelReturnedDuringDelivery) << kind.name << ": cancel() returned mid-delivery";

    // A delivery on this thread after cancel(); the count must stay at 1.
    kind.deliver();
    EXPECT_EQ(deliveries, 1) << kind.name << ": delivered to after cancel()";
  }
}

TEST_F(SubscriptionTest, ObserverMayCancelItsOwnSubscriptionWhileDelivered) {
  for (const auto& kind : kinds()) {
    int deliveries = 0;
    Subscription subscription;
    // Assigned before any delivery, so the reference captured by the observer already holds the
    // live subscription when it cancels.
    subscription = kind.observe([&] {
      ++deliveries;
      subscription.cancel();
    });
    kind.deliver();
    kind.deliver();
    EXPECT_EQ(deliveries, 1) << kind.name;
    EXPECT_FALSE(subscription.isActive()) << kind.name;
  }
}

}  // namespace
}  // namespace platform
