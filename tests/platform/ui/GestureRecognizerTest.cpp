/*
 * Tests the long-press recognizer on virtual time. The fixture pins the clock, attaches the
 * recognizer to a view, and records every state its action sees. Touches go straight to the
 * recognizer, and holdFor advances the clock and then drains the main loop, so a timer that has
 * come due fires before the next check.
 */
#include "platform/ui/GestureRecognizer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/View.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::GestureRecognizerState;
using States = std::vector<GestureRecognizerState>;

// A long press on a view, on virtual time, recording the states its action sees.
class LongPressTest : public testing::Test {
 protected:
  void SetUp() override {
    // With the clock pinned, holds of 0.49 and 0.5 seconds are exact and do not depend on real
    // scheduling.
    platform::clock::useVirtualTime(platform::Date{1'500'000'000});
    view->addGestureRecognizer(press);
  }

  void holdFor(platform::TimeInterval seconds) {
    platform::clock::advance(seconds);
    testsupport::drainMainLoop();
  }

  States seen;
  std::shared_ptr<platform::View> view = platform::make<platform::View>();
  std::shared_ptr<platform::LongPressGestureRecognizer> press =
      platform::make<platform::LongPressGestureRecognizer>([this](platform::GestureRecognizer& recognizer) {
        seen.push_back(recognizer.state());
      });
};

TEST_F(LongPressTest, BeginsAfterHalfASecondAndEndsWhenTheFingerLifts) {
  press->touchesBegan();
  // At 0.49 s nothing has happened. The extra 0.01 s brings the hold to exactly 0.5 s, and Began
  // arrives right at that limit.
  holdFor(0.49);
  EXPECT_TRUE(seen.empty());
  holdFor(0.01);
  EXPECT_EQ(seen, States{GestureRecognizerState::Began});
  holdFor(2);

  press->touchesEnded();

  EXPECT_EQ(seen, (States{GestureRecognizerState::Began, GestureRecognizerState::Ended}));
  EXPECT_EQ(press->state(), GestureRecognizerState::Possible) << "ready for the next press";
}

TEST_F(LongPressTest, ShortPressFailsAndCancelledHoldTellsSo) {
  press->touchesBegan();
  holdFor(0.3);
  press->touchesEnded();
  holdFor(1);
  EXPECT_TRUE(seen.empty()) << "a tap is no long press";

  press->touchesBegan();
  holdFor(0.5);
  press->touchesCancelled();
  EXPECT_EQ(seen, (States{GestureRecognizerState::Began, GestureRecognizerState::Cancelled}));
}

TEST_F(LongPressTest, RecognizerBelongsToOneViewAndGoesWithIt) {
  auto other = platform::make<platform::View>();
  other->addGestureRecognizer(press);
  EXPECT_TRUE(view->gestureRecognizers().empty());
  EXPECT_EQ(press->view(), other);

  press->touchesBegan();
  // The earlier move took the recognizer away from view. Releasing press and other therefore
  // leaves it with no owner, and the timer that touchesBegan started must neither keep it alive
  // nor call the action.
  const std::weak_ptr<platform::LongPressGestureRecognizer> weakPress = press;
  press.reset();
  other.reset();
  EXPECT_TRUE(weakPress.expired());
  holdFor(1);
  EXPECT_TRUE(seen.empty()) << "a gone recognizer's timer does nothing";
}

}  // namespace
