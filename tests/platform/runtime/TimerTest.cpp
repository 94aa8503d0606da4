/*
 * Tests Timer on the main loop. A one-shot timer fires once and a repeating one keeps its
 * schedule, skipping missed fire times. A timer invalidated, by itself or by another timer in the
 * same pass, releases its block. Wall-clock steps change nothing. VirtualTimeTimerTest puts the
 * clock on virtual time at a fixed start, and advance() moves that time and drains the main loop,
 * so due timers fire at known points. RealTimeTimerTest uses the real clock and waits through the
 * loop. A ReleaseFlag captured in a block shows when the timer drops it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/runtime/RunLoop.h"
#include "platform/runtime/Timer.h"
#include "tests/support/MainLoop.h"

namespace platform {
namespace {

using testsupport::drainMainLoop;
using testsupport::runMainLoopUntil;

struct ReleaseFlag {
  // Keeps a reference to the test's bool, which must outlive the block holding the flag.
  explicit ReleaseFlag(bool& released) : released(released) {}
  ~ReleaseFlag() { released = true; }
  bool& released;
};

class VirtualTimeTimerTest : public testing::Test {
 protected:
  void SetUp() override { clock::useVirtualTime(start); }

  // Moves virtual time on and lets the main loop fire what became due.
  static void advance(TimeInterval seconds) {
    clock::advance(seconds);
    drainMainLoop();
  }

  // The virtual clock starts here for each test.
  const Date start{1'000'000};
};

TEST_F(VirtualTimeTimerTest, FiresOnceOnlyAfterTheClockReachesItsFireDate) {
  int firings = 0;
  bool released = false;
  auto timer = Timer::scheduledTimer(
      10, Timer::Repeats::No,
      [&, flag = std::make_shared<ReleaseFlag>(released)](Timer&) { ++firings; });
  // The fire time is on the monotonic clock: now plus the 10 s interval.
  EXPECT_EQ(timer->fireTime(), clock::monotonicNow() + 10);

  advance(9.5);
  EXPECT_EQ(firings, 0);
  // 9.5 + 0.5 reaches the fire date exactly, and that is enough to fire.
  advance(0.5);
  EXPECT_EQ(firings, 1);
  EXPECT_FALSE(timer->isValid());
  EXPECT_TRUE(released) << "a timer that has fired for good still holds its block";

  advance(100);
  EXPECT_EQ(firings, 1);
}

TEST_F(VirtualTimeTimerTest, RepeatingTimerSkipsMissedIntervalsInsteadOfCatchingUp) {
  int firings = 0;
  auto timer = Timer::scheduledTimer(1, Timer::Repeats::Yes, [&](Timer&) { ++firings; });

  const TimeInterval scheduledAt = clock::monotonicNow();
  advance(1);
  EXPECT_EQ(firings, 1);
  // The next fire time is one interval after the previous fire time: scheduledAt + 2.
  EXPECT_EQ(timer->fireTime(), scheduledAt + 2);

  // At 4.5 s, the fire times 2, 3 and 4 have passed but the timer fires once; the next is 5, the
  // first one still ahead.
  advance(3.5);  // 4.5 s on: three fire times passed
  EXPECT_EQ(firings, 2);
  EXPECT_EQ(timer->fireTime(), scheduledAt + 5);
  EXPECT_TRUE(timer->isValid());
}

TEST_F(VirtualTimeTimerTest, InvalidatedTimerNeverFiresAndReleasesItsBlock) {
  int firings = 0;
  bool released = false;
  auto timer = Timer::scheduledTimer(
      1, Timer::Repeats::Yes,
      [&, flag = std::make_shared<ReleaseFlag>(released)](Timer&) { ++firings; });

  timer->invalidate();
  // The block is released by invalidate() itself, not at a later pass.
  EXPECT_TRUE(released);
  advance(5);
  EXPECT_EQ(firings, 0);
}

TEST_F(VirtualTimeTimerTest, RepeatingTimerMayInvalidateItselfFromItsBlock) {
  int firings = 0;
  bool released = false;
  auto timer = Timer::scheduledTimer(
      1, Timer::Repeats::Yes, [&, flag = std::make_shared<ReleaseFlag>(released)](Timer& self) {
        ++firings;
        self.invalidate();
        // The release must wait until the running block returns.
        EXPECT_FALSE(released) << "the block was released while it ran";
      });

  advance(1);
  // The timer is already invalid, so this second advance does not fire it.
  advance(1);
  EXPECT_EQ(firings, 1);
  EXPECT_TRUE(released);
}

TEST_F(VirtualTimeTimerTest, TimerInvalidatedByAnEarlierOneInTheSamePassDoesNotFire) {
  std::vector<int> fired;
  std::shared_ptr<Timer> second;
  auto first = Timer::scheduledTimer(1, Timer::Repeats::No, [&](Timer&) {
    fired.push_back(1);
    // Within the single drain of advance(5), first fires at 1 s, before second is due at 2 s.
    second->invalidate();
  });
  second = Timer::scheduledTimer(2, Timer::Repeats::No, [&](Timer&) { fired.push_back(2); });

  advance(5);
  EXPECT_EQ(fired, std::vector<int>{1});
}

TEST_F(VirtualTimeTimerTest, SettingTheWallClockNeitherHastensNorDelaysATimer) {
  int firings = 0;
  auto timer = Timer::scheduledTimer(10, Timer::Repeats::No, [&](Timer&) { ++firings; });

  // A wall-clock step leaves the monotonic fire time untouched.
  clock::stepWallClock(3600);
  advance(9);
  EXPECT_EQ(firings, 0) << "a wall clock set forward fired the timer early";
  clock::stepWallClock(-7200);
  advance(1);
  EXPECT_EQ(firings, 1) << "a wall clock set back held the timer";
}

TEST(RealTimeTimerTest, FiresWhileTheLoopWaits) {
  bool fired = false;
  auto timer = Timer::scheduledTimer(0.01, Timer::Repeats::No, [&](Timer&) { fired = true; });
  EXPECT_TRUE(runMainLoopUntil([&] { return fired; }));
}

TEST(RealTimeTimerTest, FiresOnTimeWhenTheWallClockIsSetBackWhileItWaits) {
  bool fired = false;
  auto timer = Timer::scheduledTimer(0.05, Timer::Repeats::No, [&](Timer&) { fired = true; });
  // Set back an hour after scheduling; the timer must still fire 50 ms on.
  clock::stepWallClock(-3600);
  // Long waits: the loop must wake for the timer by itself.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fired && std::chrono::steady_clock::now() < giveUp) (void)RunLoop::main().runOnce(30);
  EXPECT_TRUE(fired);
}

}  // namespace
}  // namespace platform
