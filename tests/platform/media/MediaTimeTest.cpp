/*
 * Pins down MediaTime. A time with a zero or negative timescale, or an indefinite or invalid one,
 * gives 0 seconds rather than dividing by zero, and whole seconds truncate toward zero.
 * Conversions from seconds and between scales round to the nearest value and clamp at the int64
 * limit. Times compare by the value they stand for across scales; every finite time sorts before
 * indefinite, indefinite before invalid, and a zero-timescale time equals invalid.
 */
#include "platform/media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {
namespace {

constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();

TEST(MediaTimeTest, SecondsNeverDivideByZeroNorComeOutInfiniteOrNaN) {
  struct Case {
    MediaTime time;
    std::int64_t wholeSeconds;
    double seconds;
  };
  const Case cases[] = {
      {MediaTime::make(7, 2), 3, 3.5},
      {MediaTime::make(-7, 2), -3, -3.5},
      {MediaTime::make(1, 3), 0, 1.0 / 3},
      {MediaTime::make(10, 0), 0, 0},
      {MediaTime::make(10, -5), 0, 0},
      {MediaTime::indefinite(), 0, 0},
      {MediaTime::invalid(), 0, 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(testing::Message() << row.time.value << "/" << row.time.timescale << " flags " << row.time.flags);
    EXPECT_EQ(row.time.wholeSeconds(), row.wholeSeconds);
    EXPECT_DOUBLE_EQ(row.time.seconds(), row.seconds);
  }
}

TEST(MediaTimeTest, SecondsBecomeTimesOnlyWhenTheyAreNumbers) {
  EXPECT_EQ(MediaTime::fromSeconds(1.25, 1000).value, 1250);
  // -0.0004 s at 1000 per second is -0.4 ticks, which rounds to 0.
  EXPECT_EQ(MediaTime::fromSeconds(-0.0004, 1000).value, 0);
  EXPECT_EQ(MediaTime::fromSeconds(1e300, 1000).value, largest);
  EXPECT_FALSE(MediaTime::fromSeconds(std::nan(""), 1000).isValid());
  EXPECT_FALSE(MediaTime::fromSeconds(INFINITY, 1000).isValid());
  EXPECT_FALSE(MediaTime::fromSeconds(1, 0).isValid());
}

TEST(MediaTimeTest, ConvertingScaleRoundsToTheNearestAndSaturates) {
  // 1/3 s is 333.33 ms, giving 333, and 2/3 s is 666.67 ms, giving 667. Negative values round away
  // from zero the same way.
  EXPECT_EQ(MediaTime::make(1, 3).convertScale(1000).value, 333);
  EXPECT_EQ(MediaTime::make(2, 3).convertScale(1000).value, 667);
  EXPECT_EQ(MediaTime::make(-2, 3).convertScale(1000).value, -667);
  EXPECT_EQ(MediaTime::make(largest, 1).convertScale(1'000'000'000).value, largest);
  // Nothing numeric to convert.
  EXPECT_TRUE(MediaTime::indefinite().convertScale(1000).isIndefinite());
  EXPECT_EQ(MediaTime::make(5, 0).convertScale(1000).timescale, 0);
}

TEST(MediaTimeTest, TimesCompareByWhatTheyStandForAcrossScalesAndKinds) {
  EXPECT_EQ(MediaTime::make(1, 3), MediaTime::make(2, 6));
  EXPECT_LT(MediaTime::make(333'333'333, 1'000'000'000), MediaTime::make(1, 3));
  // These are compared without overflowing: largest/1 is twice as long as largest/2.
  EXPECT_GT(MediaTime::make(largest, 1), MediaTime::make(largest, 2));
  EXPECT_LT(MediaTime::make(largest, 1), MediaTime::indefinite());
  EXPECT_LT(MediaTime::indefinite(), MediaTime::invalid());
  EXPECT_EQ(MediaTime::invalid(), MediaTime::make(3, 0));
  EXPECT_NE(MediaTime::zero(), MediaTime::invalid());
}

}  // namespace
}  // namespace platform
