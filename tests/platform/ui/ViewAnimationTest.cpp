/*
 * Tests view property animation and observation on a virtual clock. animateWithDuration takes the
 * frame and alpha set in its block as targets, keeps the view at its old values, and steps toward
 * the targets as the clock advances. It then calls the completion with whether the animation ran
 * to its end. Later steps arrive on the main loop, so the tests drain or run that loop after
 * advancing time.
 */
#include "platform/ui/ViewAnimation.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/View.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Rect;
namespace clock = platform::clock;

class ViewAnimationTest : public testing::Test {
 protected:
  void SetUp() override { clock::useVirtualTime(platform::Date{1000}); }
  // Advances time, then runs the queued main-loop work, so the steps due by then are applied.
  void advance(platform::TimeInterval seconds) {
    clock::advance(seconds);
    testsupport::drainMainLoop();
  }

  std::shared_ptr<platform::View> view = platform::make<platform::View>(Rect::make(0, 20, 100, 40));
  std::optional<bool> finished;
};

TEST_F(ViewAnimationTest, FramesAndAlphasStepToTheirNewValuesOnThePlatformClock) {
  platform::animateWithDuration(
      0.2,
      [&] {
        view->setFrame(Rect::make(0, -20, 100, 40));
        view->setAlpha(0);
      },
      [&](bool done) { finished = done; });
  EXPECT_EQ(view->frame(), Rect::make(0, 20, 100, 40)) << "from where it was";

  advance(0.1);
  // Linear halfway point: y from 20 to -20 is 0 at 0.1 of 0.2 seconds, and alpha from 1 to 0 is
  // 0.5.
  EXPECT_EQ(view->frame(), Rect::make(0, 0, 100, 40));
  EXPECT_DOUBLE_EQ(view->alpha(), 0.5);
  EXPECT_FALSE(finished);
  clock::advance(0.1);
  // The next step comes from the clock's own thread.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return finished.has_value(); }));
  EXPECT_EQ(view->frame(), Rect::make(0, -20, 100, 40));
  EXPECT_EQ(view->alpha(), 0);
  EXPECT_EQ(finished, true);
}

TEST_F(ViewAnimationTest, ALaterSetTakesThePartOver) {
  platform::animateWithDuration(0.2, [&] { view->setAlpha(0); }, [&](bool done) { finished = done; });
  advance(0.05);
  // A direct set mid-animation replaces the animated alpha; the animation then completes with
  // false and leaves 0.9.
  view->setAlpha(0.9);
  clock::advance(0.2);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return finished.has_value(); }));
  EXPECT_DOUBLE_EQ(view->alpha(), 0.9);
  EXPECT_EQ(finished, false);
}

TEST(ViewObservation, ObserversHearEverySetAndMaySetWhatTheyObserve) {
  const auto view = platform::make<platform::View>(Rect::make(0, 0, 100, 40));
  std::vector<std::string> heard;
  auto centre = view->addObserver("center", [&](platform::View& observed, const std::string& key) {
    heard.push_back(key + " " + platform::describe(observed.center().y));
    if (observed.center().y < 0) observed.setCenter({observed.center().x, 0});
  });
  auto alpha = view->addObserver("alpha", [&](platform::View& observed, const std::string& key) {
    heard.push_back(key + " " + platform::describe(observed.alpha()));
  });

  // Frame y -50 with height 40 puts the centre at -30; the observer moves it to 0, and that set is
  // heard too, nested inside the first.
  view->setFrame(Rect::make(0, -50, 100, 40));
  // Alpha is clamped to 0..1, so 1.5 is heard as 1 and -1 as 0.
  view->setAlpha(1.5);
  view->setAlpha(-1);
  view->setFrame(Rect::make(0, -20, 100, 40));  // the same centre: nothing heard
  alpha.cancel();
  view->setAlpha(0.5);

  EXPECT_EQ(heard, (std::vector<std::string>{"center -30", "center 0", "alpha 1", "alpha 0"}));
  EXPECT_EQ(view->center().y, 0);
}

}  // namespace
