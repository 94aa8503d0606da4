/*
 * Tests a three-bar now-playing indicator whose bar levels move with the clock only while it is
 * Playing. The first test reads the levels over virtual time. The second records drawing into a
 * canvas and reads back the filled rectangles, checking the bars' geometry in each state and that
 * a playing indicator asks for another frame.
 */
#include "platform/kits/NowPlayingIndicatorView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Canvas.h"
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

  // Advancing the clock alone is not enough; draining the main loop lets work due at the new time
  // run.
  const auto after = [](double seconds) {
    platform::clock::advance(seconds);
    testsupport::drainMainLoop();
  };
  indicator->setState(NowPlayingIndicatorState::Playing);
  const auto playing = indicator->barLevels();
  after(0.25);
  // After 0.25 s of playing, the levels must differ from those at the start.
  EXPECT_NE(indicator->barLevels(), playing);

  indicator->setState(NowPlayingIndicatorState::Paused);
  const auto paused = indicator->barLevels();
  after(1);
  EXPECT_EQ(indicator->barLevels(), paused);
  // A paused indicator keeps nonzero levels, so its bars stay visible.
  EXPECT_GT(paused[0], 0) << "paused bars rest, visible";
}

// The bars as drawn: their rectangles in the canvas's order.
std::vector<platform::Rect> drawnBars(const platform::NowPlayingIndicatorView& indicator) {
  platform::Canvas canvas;
  indicator.drawHierarchy(canvas);
  std::vector<platform::Rect> bars;
  for (const auto& command : canvas.commands()) {
    // Only Fill commands are kept and any other command is skipped, so the vector holds just the
    // bars.
    if (const auto* fill = std::get_if<platform::Canvas::Fill>(&command)) bars.push_back(fill->rect);
  }
  return bars;
}

TEST(NowPlayingIndicatorViewTest, DrawsNoBarsStoppedLowBarsPausedAndTheirLevelsPlaying) {
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto indicator = platform::make<platform::NowPlayingIndicatorView>();
  indicator->sizeToFit();
  EXPECT_TRUE(drawnBars(*indicator).empty());

  indicator->setState(NowPlayingIndicatorState::Paused);
  // Each bar is 3 wide, the bars start 5 apart (x 0, 5, 10), and each stands on the line y = 12,
  // reaching up to 12 - height. While paused, all three share the first level.
  const double low = 12 * indicator->barLevels()[0];
  EXPECT_EQ(drawnBars(*indicator), (std::vector{platform::Rect::make(0, 12 - low, 3, low), platform::Rect::make(5, 12 - low, 3, low),
                                               platform::Rect::make(10, 12 - low, 3, low)}));

  indicator->setState(NowPlayingIndicatorState::Playing);
  const auto bars = drawnBars(*indicator);
  ASSERT_EQ(bars.size(), 3U);
  for (std::size_t bar = 0; bar < bars.size(); ++bar) {
    // Each playing bar follows its own level, scaled by the same 12 points.
    EXPECT_DOUBLE_EQ(bars[bar].height(), 12 * indicator->barLevels()[bar]);
  }
  platform::Canvas playing;
  indicator->drawHierarchy(playing);
  // A fresh canvas makes wantsNextFrame reflect just this one draw.
  EXPECT_TRUE(playing.wantsNextFrame()) << "drawn again as the bars move";
}

}  // namespace
