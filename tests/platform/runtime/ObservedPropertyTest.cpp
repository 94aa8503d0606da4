/*
 * Tests ObservedProperty. Each set() is reported to observers with its new and old value, and an
 * observer can ask for an initial report. A Subscription can cancel an observer, even in the
 * middle of a set(). An observer can set the property again, a subscription can outlive its
 * property, and concurrent gets and sets each see whole values. Seen flattens each reported change
 * into a value that can be compared, so a test can check a whole vector of reports with one
 * EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/ObservedProperty.h"

namespace platform {
namespace {

// The defaulted == is what lets std::vector<Seen> be compared in EXPECT_EQ.
struct Seen {
  int newValue;
  std::optional<int> oldValue;
  bool operator==(const Seen&) const = default;
};

// Lets gtest print mismatches readably, e.g. {2, 1} as "new 2 old 1" and {7, nullopt} as "new 7
// old none".
std::ostream& operator<<(std::ostream& out, const Seen& seen) {
  out << "new " << seen.newValue << " old ";
  if (seen.oldValue) return out << *seen.oldValue;
  return out << "none";
}

TEST(ObservedPropertyTest, EverySetIsReportedWithNewAndOldValueEvenWhenUnchanged) {
  ObservedProperty<int> property(1);
  std::vector<Seen> seen;
  auto subscription = property.observe([&](const PropertyChange<int>& change) {
    seen.push_back({change.newValue, change.oldValue});
  });

  property.set(2);
  // Setting the same value again is still reported, with 2 as both old and new value.
  property.set(2);
  EXPECT_EQ(property.get(), 2);
  EXPECT_EQ(seen, (std::vector<Seen>{{2, 1}, {2, 2}}));
}

TEST(ObservedPropertyTest, InitialOptionReportsTheCurrentValueAtOnceWithoutOldValue) {
  ObservedProperty<int> property(7);
  std::vector<Seen> seen;
  auto subscription = property.observe(
      [&](const PropertyChange<int>& change) {
        seen.push_back({change.newValue, change.oldValue});
      },
      ObserveInitial::Yes);
  // The initial report comes during observe() itself and carries no old value.
  EXPECT_EQ(seen, (std::vector<Seen>{{7, std::nullopt}}));
}

TEST(ObservedPropertyTest, CancelledObserverIsNotCalledEvenDuringTheSetThatCancelsIt) {
  ObservedProperty<int> property;
  std::vector<std::string> calls;
  Subscription second;
  auto first = property.observe([&](const PropertyChange<int>&) {
    calls.push_back("first");
    // Runs inside set(1) before the second observer is reached; the expectation shows the cancel
    // takes effect within that same delivery.
    second.cancel();
  });
  // Registered after first; the expected {"first"} holds only because observers are called in
  // registration order.
  second = property.observe([&](const PropertyChange<int>&) { calls.push_back("second"); });

  property.set(1);
  first.cancel();
  // Both observers are cancelled by now, so this set reaches neither.
  property.set(2);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(ObservedPropertyTest, ObserverMaySetThePropertyAgainFromItsBlock) {
  ObservedProperty<int> property;
  auto clamp = property.observe([&](const PropertyChange<int>& change) {
    // Nested set: the inner set(10) is reported to this observer too, which sees 10 and stops the
    // recursion.
    if (change.newValue > 10) property.set(10);
  });
  property.set(50);
  EXPECT_EQ(property.get(), 10);
}

TEST(ObservedPropertyTest, SubscriptionOutlivingThePropertyEndsSafely) {
  auto released = std::make_shared<int>(0);
  std::weak_ptr<int> weakReleased = released;
  Subscription subscription;
  {
    ObservedProperty<int> property;
    // The closure owns a copy of released, so the int lives as long as the subscription keeps the
    // closure.
    subscription = property.observe([released](const PropertyChange<int>&) {});
  }
  released.reset();
  // After the reset, only the closure still owns the int; cancelling after the property is gone
  // must drop it, which expires weakReleased.
  subscription.cancel();
  EXPECT_TRUE(weakReleased.expired());
}

// Run under the sanitizers: readers must only ever see whole values, and every set must be
// reported once.
TEST(ObservedPropertyTest, ConcurrentGetsAndSetsSeeWholeValues) {
  const std::string shortValue = "short";
  // Long enough to live on the heap, so a torn read shows up as a string equal to neither value.
  const std::string longValue(1000, 'x');
  ObservedProperty<std::string> property(shortValue);
  std::atomic<int> reports = 0;
  std::atomic<int> tornReads = 0;
  auto counting = property.observe([&](const PropertyChange<std::string>& change) {
    // Runs on the writer threads, hence the atomic counters.
    if (change.newValue != shortValue && change.newValue != longValue) ++tornReads;
    ++reports;
  });

  constexpr int setsPerWriter = 2000;
  std::vector<std::thread> threads;
  for (int writer = 0; writer < 2; ++writer) {
    threads.emplace_back([&, writer] {
      for (int index = 0; index < setsPerWriter; ++index) {
        // The writers use opposite parities, so at any index one sets the long value and the other
        // the short one.
        property.set((index + writer) % 2 ? longValue : shortValue);
      }
    });
  }
  for (int reader = 0; reader < 2; ++reader) {
    threads.emplace_back([&] {
      for (int index = 0; index < setsPerWriter; ++index) {
        const std::string value = property.get();
        if (value != shortValue && value != longValue) ++tornReads;
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(tornReads, 0);
  // Two writers times 2000 sets: 4000 reports, none dropped or merged.
  EXPECT_EQ(reports, 2 * setsPerWriter);
}

}  // namespace
}  // namespace platform
