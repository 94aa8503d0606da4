/*
 * Tests a label that scrolls text wider than its bounds, using a virtual clock so that offsets and
 * rendered frames can be checked at exact times. The first test follows the scroll offset through
 * the delay and at the set rate. The second renders the label offscreen and reads pixel opacity to
 * check the edge fades and the movement.
 */
#include "platform/kits/MarqueeLabel.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/Clock.h"
#include "platform/display/Offscreen.h"
#include "tests/support/Pictures.h"

namespace {

TEST(MarqueeLabelTest, OnlyATextTooWideScrollsAfterTheDelayAtItsRate) {
  // Under virtual time, advance() is the only way time passes, so offsets come out exact.
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto label = platform::make<platform::MarqueeLabel>(platform::Rect::make(0, 0, 100, 20));
  // 50 points per second, after a 1-second delay, in a label 100 points wide.
  label->setRate(50);
  label->setAnimationDelay(1);

  label->setText("Fits");
  EXPECT_FALSE(label->isScrolling());
  platform::clock::advance(3);
  // "Fits" is no wider than 100 points, so it never scrolls, however long the clock runs.
  EXPECT_EQ(label->scrollOffset(), 0);

  label->setText("A title line much too long for a label of a hundred points");
  EXPECT_EQ(label->scrollOffset(), 0);
  platform::clock::advance(1);
  EXPECT_EQ(label->scrollOffset(), 0) << "still in the delay";
  platform::clock::advance(0.5);
  // 0.5 s past the delay at 50 points per second gives 0.5 × 50 = 25.
  EXPECT_DOUBLE_EQ(label->scrollOffset(), 25);
  // Round again after the text and the gap have passed.
  const double pass = label->textWidth() + platform::MarqueeLabel::gap;
  // A full pass takes (textWidth + gap) / 50 seconds, so after it the offset comes back to 25.
  platform::clock::advance(pass / 50);
  EXPECT_NEAR(label->scrollOffset(), 25, 1e-6);

  label->setText("Another title line much too long for a label of a hundred points");
  // Read right after setText, with no clock advance in between.
  EXPECT_EQ(label->scrollOffset(), 0) << "a new text starts over";
}

// How opaque what is drawn at `x` of the middle row is, 0 to 255.
int opacityAt(const platform::Bitmap& picture, double x) {
  // Samples the middle row, through the line of text.
  return testsupport::pixelAt(picture, {x, picture.height / 2.0}).alpha;
}

TEST(MarqueeLabelTest, DrawsATextTooWideWholeFadedAtBothEdgesAndMovingWithTheClock) {
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto label = platform::make<platform::MarqueeLabel>(platform::Rect::make(0, 0, 100, 20));
  label->setRate(50);
  label->setFadeLength(10);
  // Full blocks: ink across every point of the line, so that a gap or a fade shows.
  std::string blocks;
  for (int block = 0; block < 40; ++block) blocks += "\u2588";
  label->setText(blocks);
  ASSERT_TRUE(label->isScrolling());

  const auto first = platform::renderView(*label);
  testsupport::keep(first, "marquee-label");
  // Inside the 10-point fade at each edge, opacity falls below 80. Points 15, 50 and 85 lie past
  // both fades and must be fully opaque, so the text is drawn whole rather than cut short.
  for (const double x : {1.0, 98.0}) EXPECT_LT(opacityAt(first, x), 80) << "faded at " << x;
  for (const double x : {15.0, 50.0, 85.0}) EXPECT_EQ(opacityAt(first, x), 255) << "whole, not cut, at " << x;

  label->setText("A title line much too long for a label of a hundred points");
  const auto before = platform::renderView(*label);
  platform::clock::advance(0.2);
  const auto after = platform::renderView(*label);
  EXPECT_NE(before.pixels, after.pixels) << "10 points further left";

  label->setText("Fits");
  const auto still = platform::renderView(*label);
  platform::clock::advance(1);
  // A text that fits stays still: one second later the pixels are the same.
  EXPECT_EQ(still.pixels, platform::renderView(*label).pixels);
}

}  // namespace
