// How pushes, pops and presentations are drawn over time, on virtual time.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Canvas;
using platform::Color;
using platform::Rect;

// Opaque pure colors, since fillsOf and drawnAt match fills by exact color equality.
constexpr Color red{1, 0, 0, 1};
constexpr Color blue{0, 0, 1, 1};

// A fresh controller whose view is filled with `color`, so each screen can be found in a drawing
// by its color.
std::shared_ptr<platform::ViewController> screenOf(Color color) {
  auto screen = platform::make<platform::ViewController>();
  screen->view()->setBackgroundColor(color);
  return screen;
}

// The rectangles filled with `color`, in drawing order.
std::vector<Rect> fillsOf(const Canvas& canvas, Color color) {
  std::vector<Rect> fills;
  for (const auto& command : canvas.commands()) {
    if (const auto* fill = std::get_if<Canvas::Fill>(&command); fill && fill->color == color) fills.push_back(fill->rect);
  }
  return fills;
}

// The index in the drawing of the first fill in `color`.
std::size_t drawnAt(const Canvas& canvas, Color color) {
  for (std::size_t index = 0; index < canvas.commands().size(); ++index) {
    const auto* fill = std::get_if<Canvas::Fill>(&canvas.commands()[index]);
    if (fill && fill->color == color) return index;
  }
  // Not found yields size(), so a missing color compares as drawn after every color that is
  // present.
  return canvas.commands().size();
}

// A red root screen in a navigation controller, filling a shown phone window.
class TransitionTest : public testing::Test {
 protected:
  void SetUp() override {
    // Virtual time from date 0: animations move only when the test calls clock::advance, so the
    // positions at 0.15 and 0.3 seconds are exact.
    platform::clock::useVirtualTime(platform::Date(0));
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
  }

  // Draws the whole window into a fresh canvas; wantsNextFrame on the result shows whether an
  // animation is still running.
  [[nodiscard]] Canvas drawn() const {
    Canvas canvas;
    window->drawHierarchy(canvas);
    return canvas;
  }

  // Members initialize in declaration order, and navigation's initializer reads root, so root must
  // stay declared before it.
  std::shared_ptr<platform::ViewController> root = screenOf(red);
  std::shared_ptr<platform::NavigationController> navigation =
      platform::NavigationController::makeWithRootViewController(root);
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
};

TEST_F(TransitionTest, PushedScreenSlidesInFromTheRightOverTheFormerOne) {
  const auto pushed = screenOf(blue);
  navigation->pushViewController(pushed, true);
  EXPECT_EQ(pushed->view()->frame(), Rect::make(0, 64, 375, 603)) << "in place at once, for touches";

  Canvas canvas = drawn();
  EXPECT_TRUE(canvas.wantsNextFrame());
  // On the first frame blue sits one full width (375) to the right; the pushed view's 64-point top
  // offset leaves 667 - 64 = 603 of height.
  EXPECT_EQ(fillsOf(canvas, blue), (std::vector{Rect::make(375, 64, 375, 603)}));
  EXPECT_EQ(fillsOf(canvas, red), (std::vector{Rect::make(0, 64, 375, 603)}));
  EXPECT_LT(drawnAt(canvas, red), drawnAt(canvas, blue)) << "the new screen comes over the former";

  // Halfway through the 0.3-second push, both screens are mid-move.
  platform::clock::advance(0.15);
  canvas = drawn();
  ASSERT_EQ(fillsOf(canvas, blue).size(), 1u);
  EXPECT_GT(fillsOf(canvas, blue)[0].origin.x, 0);
  EXPECT_LT(fillsOf(canvas, blue)[0].origin.x, 375);
  EXPECT_LT(fillsOf(canvas, red)[0].origin.x, 0) << "the former one moves a little left";

  platform::clock::advance(0.15);
  canvas = drawn();
  // After 0.3 seconds the animation has ended and the covered red screen is no longer drawn.
  EXPECT_FALSE(canvas.wantsNextFrame());
  EXPECT_EQ(fillsOf(canvas, blue), (std::vector{Rect::make(0, 64, 375, 603)}));
  EXPECT_TRUE(fillsOf(canvas, red).empty());
}

TEST_F(TransitionTest, PoppedScreenSlidesOutToTheRightOverTheOneItUncovers) {
  navigation->pushViewController(screenOf(blue), false);
  EXPECT_FALSE(drawn().wantsNextFrame()) << "a push without animation shows at once";

  (void)navigation->popViewControllerAnimated(true);
  Canvas canvas = drawn();
  EXPECT_EQ(fillsOf(canvas, blue), (std::vector{Rect::make(0, 64, 375, 603)}));
  // The uncovered root starts a third of the width (125 of 375) off to the left and slides back to
  // 0.
  EXPECT_EQ(fillsOf(canvas, red), (std::vector{Rect::make(-125, 64, 375, 603)}));
  EXPECT_LT(drawnAt(canvas, red), drawnAt(canvas, blue)) << "the popped screen leaves over the root";

  platform::clock::advance(0.3);
  canvas = drawn();
  EXPECT_TRUE(fillsOf(canvas, blue).empty());
  EXPECT_EQ(fillsOf(canvas, red), (std::vector{Rect::make(0, 64, 375, 603)}));
}

TEST_F(TransitionTest, PresentedScreenRisesFromTheBottomAndSinksWhenDismissed) {
  const auto presented = screenOf(blue);
  navigation->presentViewController(presented, true);
  // A presented screen covers the whole window, starting one full height (667) below it.
  EXPECT_EQ(fillsOf(drawn(), blue), (std::vector{Rect::make(0, 667, 375, 667)}));
  platform::clock::advance(0.3);
  EXPECT_EQ(fillsOf(drawn(), blue), (std::vector{Rect::make(0, 0, 375, 667)}));

  presented->dismissViewControllerAnimated(true);
  Canvas canvas = drawn();
  EXPECT_EQ(fillsOf(canvas, blue), (std::vector{Rect::make(0, 0, 375, 667)})) << "still seen, leaving";
  EXPECT_LT(drawnAt(canvas, red), drawnAt(canvas, blue));
  platform::clock::advance(0.15);
  EXPECT_GT(fillsOf(drawn(), blue).at(0).origin.y, 0);
  platform::clock::advance(0.15);
  EXPECT_TRUE(fillsOf(drawn(), blue).empty());
  testsupport::drainMainLoop();
}

TEST_F(TransitionTest, SecondPushTakesOverFromTheFirstWithoutWaitingForIt) {
  constexpr Color green{0, 1, 0, 1};
  navigation->pushViewController(screenOf(blue), true);
  // A third of the way into the first push.
  platform::clock::advance(0.1);
  navigation->pushViewController(screenOf(green), true);

  const Canvas canvas = drawn();
  ASSERT_EQ(fillsOf(canvas, blue).size(), 1u) << "the first push's picture, as it was then";
  EXPECT_GT(fillsOf(canvas, blue)[0].origin.x, 0);
  platform::clock::advance(0.3);
  // 0.3 seconds after the second push, and 0.4 after the first, nothing is animating: the second
  // transition replaced the first rather than waiting behind it.
  EXPECT_FALSE(drawn().wantsNextFrame()) << "done one transition after the second push";
}

}  // namespace
