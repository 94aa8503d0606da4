#include "platform/kits/NowPlayingIndicatorView.h"

#include <gtest/gtest.h>

#include "platform/base/Clock.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::NowPlayingIndicatorState;

TEST(NowPlayingIndicatorViewTest, BarsMoveOnlyWhilePlaying) {
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto indicator = platform::make<platform::NowPlayingIndicatorView>();
  indicator->sizeToFit();
  EXPECT_GT(indicator->frame().width(), 0);
  EXPECT_EQ(indicator->state(), NowPlayingIndicatorState::Stopped);
  EXPECT_EQ(indicator->barLevels(), (std::array<double, 3>{0, 0, 0}));

  const auto after = [](double seconds) {
    platform::clock::advance(seconds);
    testsupport::drainMainLoop();
  };
  indicator->setState(NowPlayingIndicatorState::Playing);
  const auto playing = indicator->barLevels();
  after(0.25);
  EXPECT_NE(indicator->barLevels(), playing);

  indicator->setState(NowPlayingIndicatorState::Paused);
  const auto paused = indicator->barLevels();
  after(1);
  EXPECT_EQ(indicator->barLevels(), paused);
  EXPECT_GT(paused[0], 0) << "paused bars rest, visible";
}

}  // namespace
