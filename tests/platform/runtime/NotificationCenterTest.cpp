/*
 * Tests a notification center that delivers each post on the posting thread before post() returns,
 * to observers matched by name and, when they gave one, by sender, in registration order. The
 * fixture gives each test its own center and records observer tags in received; the lifetime tests
 * cover a subscription outliving its center and the process-wide default center.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/NotificationCenter.h"

namespace platform {
namespace {

class NotificationCenterTest : public testing::Test {
 protected:
  // An observer that writes its tag into `received` when called.
  Subscription observe(const std::string& name, const void* object, const std::string& tag) {
    // The observer captures this and a copy of the tag; it stays registered only while the caller
    // keeps the returned Subscription.
    return center.addObserver(name, object,
                              [this, tag](const Notification&) { received.push_back(tag); });
  }

  NotificationCenter center;
  std::vector<std::string> received;
  // Both hold 0 but are distinct objects: senders are told apart by address, so posts from B do
  // not match an observer of A.
  const int senderA = 0;
  const int senderB = 0;
};

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInRegistrationOrder) {
  // A null sender observes the name from any sender.
  auto anyDone = observe("Done", nullptr, "any Done");
  auto doneFromA = observe("Done", &senderA, "Done from A");
  auto anyOther = observe("Other", nullptr, "any Other");

  struct Row {
    std::string name;
    const void* object;
    std::vector<std::string> expected;
  };
  // Posting "Done" from A reaches both Done observers in the order they were added; from B or from
  // no sender, only the any-sender one; a name nobody observes reaches no one.
  const std::vector<Row> rows = {
      {"Done", nullptr, {"any Done"}},  {"Done", &senderA, {"any Done", "Done from A"}},
      {"Done", &senderB, {"any Done"}}, {"Other", &senderA, {"any Other"}},
      {"Unobserved", &senderA, {}},
  };
  for (const auto& row : rows) {
    received.clear();
    center.post(row.name, row.object);
    EXPECT_EQ(received, row.expected)
        << "posting " << row.name << (row.object == &senderA ? " from A" : "");
  }
}

TEST_F(NotificationCenterTest, ObserverReceivesTheNotificationAsPosted) {
  std::optional<Notification> seen;
  auto subscription = center.addObserver(
      "Done", nullptr, [&](const Notification& notification) { seen = notification; });

  // The observer receives the name, sender and userInfo exactly as posted.
  center.post("Done", &senderA, Dictionary{{"bytes", Value(42)}});
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->name, "Done");
  EXPECT_EQ(seen->object, &senderA);
  EXPECT_EQ(seen->userInfo, (Dictionary{{"bytes", Value(42)}}));
}

TEST_F(NotificationCenterTest, ObserverCancelledDuringAPostIsNotCalledAgain) {
  // Declared before first so that first's block can cancel it; first runs before second within
  // each post, so second is never called, not even by the first post.
  Subscription second;
  auto first = center.addObserver("Done", nullptr, [&](const Notification&) {
    received.push_back("first");
    second.cancel();
  });
  second = observe("Done", nullptr, "second");

  center.post("Done");
  center.post("Done");
  EXPECT_EQ(received, (std::vector<std::string>{"first", "first"}));
}

TEST_F(NotificationCenterTest, ObserverMayCancelItselfAddObserversAndPostFromItsBlock) {
  Subscription self;
  Subscription added;
  // Within its own call the observer cancels itself, adds another observer and posts again; the
  // nested post is delivered before the outer one returns.
  self = center.addObserver("Start", nullptr, [&](const Notification&) {
    received.push_back("start");
    self.cancel();
    added = observe("Start", nullptr, "added");
    center.post("Nested");
  });
  auto nested = observe("Nested", nullptr, "nested");

  center.post("Start");
  EXPECT_EQ(received, (std::vector<std::string>{"start", "nested"}))
      << "an observer added during a post was called for it";
  received.clear();
  // The second post reaches only the observer added during the first, since the original cancelled
  // itself.
  center.post("Start");
  EXPECT_EQ(received, std::vector<std::string>{"added"});
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadIsDeliveredOnThatThread) {
  std::thread::id deliveredOn;
  auto subscription = center.addObserver(
      "Done", nullptr, [&](const Notification&) { deliveredOn = std::this_thread::get_id(); });

  std::thread::id postedOn;
  std::thread poster([&] {
    postedOn = std::this_thread::get_id();
    center.post("Done");
  });
  // Joined before deliveredOn is read, so the write from the poster thread is visible here.
  poster.join();
  EXPECT_EQ(deliveredOn, postedOn);
}

TEST(NotificationCenterLifetimeTest, SubscriptionEndsSafelyAfterTheCenterAndReleasesTheBlock) {
  auto released = std::make_shared<int>(0);
  std::weak_ptr<int> weakReleased = released;
  Subscription subscription;
  {
    NotificationCenter center;
    // The block owns a copy of released; once the center is gone and the local pointer is reset,
    // that copy must be gone too for the weak pointer to expire.
    subscription = center.addObserver("Done", nullptr, [released](const Notification&) {});
  }
  released.reset();
  EXPECT_TRUE(weakReleased.expired()) << "the block outlived its center";
  // Cancelling after the center is destroyed leaves the subscription inactive.
  subscription.cancel();
  EXPECT_FALSE(subscription.isActive());
}

TEST(NotificationCenterLifetimeTest, DefaultCenterIsOneForTheProcess) {
  NotificationCenter* fromThread = nullptr;
  // Fetched from another thread, the default center has the same address as on this thread.
  std::thread([&] { fromThread = &NotificationCenter::defaultCenter(); }).join();
  EXPECT_EQ(fromThread, &NotificationCenter::defaultCenter());
}

}  // namespace
}  // namespace platform
