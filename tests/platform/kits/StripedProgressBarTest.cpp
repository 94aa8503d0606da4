/*
 * Tests a progress bar that clamps its progress, records an animation only for animated changes,
 * and draws a fill, stripes, gloss and track, any of which can be hidden. The rendering tests draw
 * the bar offscreen and read single pixels. flatBar sets up a 200 × 6 bar with stripes and track
 * hidden, so only the fill in its tints and the background show.
 */
#include "platform/kits/StripedProgressBar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "platform/display/Offscreen.h"
#include "platform/ui/Layer.h"
#include "tests/support/Pictures.h"

namespace {

TEST(StripedProgressBarTest, KeepsTheProgressWithinZeroToOne) {
  const auto bar = platform::make<platform::StripedProgressBar>();
  // Out-of-range input is clamped: 1.5 gives 1, -1 gives 0, infinity gives 1 and NaN gives 0.
  const struct {
    double set;
    double shown;
  } cases[] = {
      {0.42, 0.42},
      {1.0, 1.0},
      {1.5, 1.0},
      {-1.0, 0.0},  // a download whose length is not announced
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
      {std::numeric_limits<double>::infinity(), 1.0},
  };
  for (const auto& row : cases) {
    // Reset to 0.5 first, so each case starts from a known value and a setter that ignored its
    // input would show.
    bar->setProgress(0.5, false);
    bar->setProgress(row.set, false);
    EXPECT_EQ(bar->progress(), row.shown) << row.set;
  }
  bar->setProgress(0.25, false);
  // 0.25 is described as the whole percentage "25%".
  EXPECT_EQ(bar->contentDescription(), "25%");
}

TEST(StripedProgressBarTest, OnlyAnAnimatedChangeIsRecordedAsAnAnimation) {
  const auto bar = platform::make<platform::StripedProgressBar>();
  const auto key = platform::StripedProgressBar::progressAnimationKey;

  bar->setProgress(0.3, false);
  // A change made with animated false adds no animation under the key.
  EXPECT_FALSE(bar->layer()->animationForKey(key));

  bar->setProgress(0.6, true);
  EXPECT_TRUE(bar->layer()->animationForKey(key));
  EXPECT_EQ(bar->progress(), 0.6) << "the value is the new one at once; the display draws the way there";
}

// A bar of 200 × 6 as the download row sets it up: flat, in `tints`, no stripes and no track.
std::shared_ptr<platform::StripedProgressBar> flatBar(std::vector<platform::Color> tints) {
  auto bar = platform::make<platform::StripedProgressBar>(platform::Rect::make(0, 0, 200, 6));
  bar->setStyle(platform::StripedProgressBarStyle::Flat);
  bar->setProgressTintColors(std::move(tints));
  bar->setHidesStripes(true);
  bar->setHidesTrack(true);
  return bar;
}

TEST(StripedProgressBarTest, FillsFromTheLeftInItsTintAsFarAsItsProgress) {
  constexpr platform::Color grey{0.9, 0.9, 0.9, 1};
  constexpr platform::Color tint{0, 0.48, 1, 1};
  const auto bar = flatBar({tint});
  bar->setBackgroundColor(grey);
  // The filled width is progress × 200: 0.99 gives 198 and 0.1 gives 20, while -1 is clamped to 0
  // and fills nothing.
  const struct {
    double progress;
    double filledWidth;
  } cases[] = {{0.5, 100}, {0.99, 198}, {0.1, 20}, {0, 0}, {-1, 0}, {1, 200}};
  for (const auto& row : cases) {
    bar->setProgress(row.progress, false);
    const auto picture = platform::renderView(*bar);
    // Clear of the rounded ends.
    for (const double x : {5.0, 15.0, 25.0, 95.0, 105.0, 194.0}) {
      const auto pixel = testsupport::pixelAt(picture, {x, 3});
      // At x 194 with progress 0.99, 194 < 198, so the tint shows; at progress 0.5, x 105 lies
      // past 100, so the grey background shows.
      EXPECT_TRUE(testsupport::shows(pixel, x < row.filledWidth ? tint : grey))
          << "progress " << row.progress << " at x " << x << ": " << testsupport::describe(pixel);
    }
  }
}

TEST(StripedProgressBarTest, DrawsItsTrackStripesAndGlossUnlessHidden) {
  constexpr platform::Color tint{0, 0.48, 1, 1};
  const auto bar = platform::make<platform::StripedProgressBar>(platform::Rect::make(0, 0, 200, 20));
  bar->setProgressTintColors({tint});
  bar->setProgress(0.5, false);
  const auto picture = platform::renderView(*bar);
  testsupport::keep(picture, "striped-progress-bar");

  int tinted = 0;
  int lighter = 0;
  // Samples row 15 across the filled half, where both tint and stripe pixels must appear.
  for (double x = 5; x < 95; ++x) {
    const auto pixel = testsupport::pixelAt(picture, {x, 15});
    tinted += testsupport::shows(pixel, tint);
    // A pixel counts as lighter when its red is above 40 and its blue above 200; the tint itself
    // has red 0.
    lighter += pixel.red > 40 && pixel.blue > 200;
  }
  EXPECT_GT(tinted, 10) << "the tint between the stripes";
  EXPECT_GT(lighter, 10) << "the stripes, lighter";
  // The gloss lightens the top half, so at x 50 row 3 has more red than row 17.
  EXPECT_GT(testsupport::pixelAt(picture, {50, 3}).red, testsupport::pixelAt(picture, {50, 17}).red)
      << "the gloss over the top half";
  const auto track = testsupport::pixelAt(picture, {150, 10});
  // x 150 lies past the 50% fill, so the track shows there; it must be fully opaque, and its red
  // below 230 tells it from near-white.
  EXPECT_EQ(track.alpha, 255) << "the track under the rest";
  EXPECT_LT(track.red, 230);
}

TEST(StripedProgressBarTest, SeveralTintsShadeFromTheFirstToTheLast) {
  constexpr platform::Color red{1, 0, 0, 1};
  constexpr platform::Color blue{0, 0, 1, 1};
  const auto bar = flatBar({red, blue});
  bar->setProgress(1, false);
  const auto picture = platform::renderView(*bar);
  const auto left = testsupport::pixelAt(picture, {2, 3});
  const auto right = testsupport::pixelAt(picture, {197, 3});
  // At full progress with the tints red then blue, the fill shades from red at the left end to
  // blue at the right.
  EXPECT_GT(left.red, 200) << testsupport::describe(left);
  EXPECT_GT(right.blue, 200) << testsupport::describe(right);
}

}  // namespace
