/*
 * Checks the process clock in its two modes: real time that follows the system clock, and virtual
 * time that starts at a given Date and moves only when advance() is called. All tests share one
 * process clock, so each virtual-time test first calls useVirtualTime to set a known start, and
 * the first test expects the clock not yet switched to virtual time. Stepping the wall clock moves
 * now() but not monotonicNow(), and advance() runs the registered listeners after time has moved.
 */
#include "platform/base/Clock.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <vector>

namespace platform {
namespace {

TEST(ClockTest, RealTimeFollowsTheSystemClock) {
  ASSERT_FALSE(clock::isVirtual());
  const double system = static_cast<double>(std::time(nullptr));
  EXPECT_NEAR(clock::now().timeIntervalSince1970, system, 2.0);
}

TEST(ClockTest, VirtualTimeMovesOnlyThroughAdvance) {
  clock::useVirtualTime(Date{1000});
  ASSERT_TRUE(clock::isVirtual());
  EXPECT_EQ(clock::now(), Date{1000});
  EXPECT_EQ(clock::now(), Date{1000});

  clock::advance(2.5);
  EXPECT_EQ(clock::now(), Date{1002.5});
  clock::advance(0);
  EXPECT_EQ(clock::now(), Date{1002.5});
}

TEST(ClockTest, SettingTheWallClockMovesNowButNotTheMonotonicClock) {
  const Date wallBefore = clock::now();
  const TimeInterval monotonicBefore = clock::monotonicNow();
  // Stepping back one hour must move now() by about -3600 seconds, while the monotonic reading
  // keeps rising by less than the 2-second tolerance.
  clock::stepWallClock(-3600);
  EXPECT_NEAR(clock::now().timeIntervalSinceDate(wallBefore), -3600, 2.0);
  EXPECT_GE(clock::monotonicNow(), monotonicBefore);
  EXPECT_LT(clock::monotonicNow() - monotonicBefore, 2.0);

  // Under virtual time the monotonic clock starts at 0; the wall step of 50 takes now() from 1000
  // to 1050 and advance(5) to 1055, while monotonicNow() counts only the 5 from advance.
  clock::useVirtualTime(Date{1000});
  EXPECT_EQ(clock::monotonicNow(), 0);
  clock::stepWallClock(50);
  clock::advance(5);
  EXPECT_EQ(clock::now(), Date{1055});
  EXPECT_EQ(clock::monotonicNow(), 5);
}

// Listeners live for the process, so what they record is shared, never a local.
// They read the clock themselves, which also shows advance() calls them unlocked.
TEST(ClockTest, AdvanceCallsEveryListenerWithTheNewTime) {
  clock::useVirtualTime(Date{0});
  const auto firstSaw = std::make_shared<std::vector<Date>>();
  const auto secondSaw = std::make_shared<std::vector<Date>>();
  clock::addAdvanceListener([firstSaw] { firstSaw->push_back(clock::now()); });
  clock::addAdvanceListener([secondSaw] { secondSaw->push_back(clock::now()); });

  clock::advance(10);
  clock::advance(5);

  const std::vector<Date> expected{Date{10}, Date{15}};
  EXPECT_EQ(*firstSaw, expected);
  EXPECT_EQ(*secondSaw, expected);
}

TEST(ClockTest, ListenerMayAddAnotherListener) {
  clock::useVirtualTime(Date{0});
  const auto lateCalls = std::make_shared<int>(0);
  const auto added = std::make_shared<bool>(false);
  clock::addAdvanceListener([lateCalls, added] {
    if (*added) return;
    *added = true;
    clock::addAdvanceListener([lateCalls] { ++*lateCalls; });
  });

  // The first advance runs the outer listener, which registers the inner one; the inner one is not
  // run in that same pass, so lateCalls stays 0 until the second advance.
  clock::advance(1);
  EXPECT_EQ(*lateCalls, 0) << "a listener added during an advance waits for the next one";
  clock::advance(1);
  EXPECT_EQ(*lateCalls, 1);
}

}  // namespace
}  // namespace platform
