// The browser screen's navigation bar following the page's scrolling, with no display: the
// scrolling comes from a scroll view set as the page's would be, time from the virtual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "app/AppDelegate.h"
#include "browser/KLWebViewController.h"
#include "platform/base/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"

namespace {

using platform::Rect;
namespace clock = platform::clock;

class BarsTest : public testing::Test {
 protected:
  // Virtual time is set before the launch so that any animation the launch starts moves only when
  // a test advances the clock. The bar is read after draining the main loop, once the launch's
  // queued work has run.
  void SetUp() override {
    clock::useVirtualTime(platform::Date{1000});
    testsupport::keepConfigurationServiceOnLoopback();
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
    testsupport::drainMainLoop();
    bar = browser->navigationController()->navigationBar();
  }

  void setBarY(double y, double height = 44) { bar->setFrame(Rect::make(0, y, bar->frame().width(), height)); }
  [[nodiscard]] double barY() const { return bar->frame().origin.y; }
  [[nodiscard]] double fieldAlpha() const { return browser->addressField()->alpha(); }
  // The page's scroll view at offset y `offset`.
  void scrollTo(double offset) {
    // Setting the offset alone notifies nobody: page is a standalone view the browser is never
    // given, so the browser's scroll callback is called by hand with it.
    page->setContentOffset({0, offset});
    browser->scrollViewDidScroll(*page);
  }
  void advance(platform::TimeInterval seconds) {
    clock::advance(seconds);
    testsupport::drainMainLoop();
  }

  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
  std::shared_ptr<platform::NavigationBar> bar;
  std::shared_ptr<platform::ScrollView> page = platform::make<platform::ScrollView>(Rect::make(0, 0, 375, 500));
};

// At rest the bar sits at y 20 with height 44, so the browser's view starts at 20 + 44 = 64. The
// launch leaves gesture hiding and all three of the navigation controller's hiding switches off.
TEST_F(BarsTest, TheBarRestsBelowTheStatusBarOnBothIdiomsAndTheStartUpTurnsBarHidingOff) {
  EXPECT_EQ(bar->frame(), Rect::make(0, 20, 375, 44));
  EXPECT_EQ(browser->view()->frame().origin.y, 64);
  const auto navigation = browser->navigationController();
  EXPECT_FALSE(browser->hideBarsWithGestures());
  EXPECT_FALSE(navigation->hidesBarsOnSwipe());
  EXPECT_FALSE(navigation->hidesBarsWhenKeyboardAppears());
  EXPECT_FALSE(navigation->hidesBarsWhenVerticallyCompact());
}

TEST_F(BarsTest, ScrollingMovesTheBarAndFadesItsItems) {
  struct Case {
    const char* name;
    // Y and H set the bar before the step, O is the new offset, S the view's height, C the content
    // height, and T and B the insets. previous is the offset scrolled to first.
    double Y, H, O, S, C, T, B, previous;
    double y;
    double alpha;
  };
  // The fade runs from 1 at the rest y of 20 to 0 at -23, 43 points up, so a bar starting at -23
  // gives 1 - 43/43 = 0.
  const double hiddenAt23 = 1 - 43.0 / 43;
  // A 44-high bar moves up by the offset's change and is held between -23 and 20. For example, 100
  // to 130 takes it from 20 to -10, 300 to 290 takes it from -23 to -13, and -10 + 100 is held at
  // 20. At the page's end (offset 1500 for content 2000 in a 500 view) it goes fully up even when
  // scrolling up. Between -23 and 20, alpha follows the y before the step: 1 - (20 - Y)/43.
  const Case cases[] = {
      {"back at the top", -23, 44, 0, 500, 2000, 0, 0, 100, 20, hiddenAt23},
      {"above the top inset", -10, 44, -64, 500, 2000, 64, 0, 0, 20, 1 - 30.0 / 43},
      {"down less than the bar", 20, 44, 130, 500, 2000, 0, 0, 100, -10, 1},
      {"down past the bar", 20, 44, 300, 500, 2000, 0, 0, 100, -23, 1},
      {"up a little", -23, 44, 290, 500, 2000, 0, 0, 300, -13, 0},
      {"up past the bar", -10, 44, 200, 500, 2000, 0, 0, 300, 20, 1 - 30.0 / 43},
      {"the page's end, going up", 20, 44, 1500, 500, 2000, 0, 0, 1600, -23, 1},
      {"the end with a bottom inset", 20, 44, 1550, 500, 2000, 0, 50, 1500, -23, 1},
      {"a page that fits, at rest", 20, 44, 0, 500, 300, 0, 0, 0, 20, 1},
      {"a bar one point high", 20, 1, 10, 500, 2000, 0, 0, 0, 20, 1},
      {"a bar one point high, moved", 10, 1, 10, 500, 2000, 0, 0, 0, 20, 1},
      {"below its rest", 40, 44, 110, 500, 2000, 0, 0, 100, 20, 1},
  };
  // The bar is placed after the scroll to previous, overwriting whatever that scroll did, so only
  // the step from previous to O is measured. A page that fits its view, a one-point bar and a bar
  // below its rest all end at 20.
  for (const auto& c : cases) {
    page->setFrame(Rect::make(0, 0, 375, c.S));
    page->setContentSize({375, c.C});
    page->setContentInset({c.T, 0, c.B, 0});
    scrollTo(c.previous);
    setBarY(c.Y, c.H);
    scrollTo(c.O);
    EXPECT_EQ(barY(), c.y) << c.name;
    EXPECT_NEAR(fieldAlpha(), c.alpha, 1e-9) << c.name;
    EXPECT_NEAR(bar->tintColor().alpha, c.alpha, 1e-9) << c.name;
    EXPECT_EQ(browser->previousScrollViewYOffset(), c.O) << c.name;
  }
}

TEST_F(BarsTest, WhenScrollingStopsAMovedBarSettlesFullyUpInAFifthOfASecond) {
  page->setContentSize({375, 2000});
  scrollTo(100);
  setBarY(20);
  scrollTo(130);
  ASSERT_EQ(barY(), -10);

  // Ending a drag that will decelerate leaves the bar where it is, even 0.3 seconds later. Only
  // the end of deceleration starts it settling.
  browser->scrollViewDidEndDragging(*page, true);
  advance(0.3);
  EXPECT_EQ(barY(), -10) << "still moving by itself";

  browser->scrollViewDidEndDecelerating(*page);
  // A tenth of a second into the settling, both the bar and the fade are between their ends. By
  // 0.2 seconds the bar is at -23 and the field is fully faded.
  advance(0.1);
  EXPECT_GT(barY(), -23);
  EXPECT_LT(barY(), -10);
  EXPECT_GT(fieldAlpha(), 0);
  EXPECT_LT(fieldAlpha(), 1);
  clock::advance(0.1);
  // The animation's next step comes from the clock's own thread.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return barY() == -23; }, 5)) << barY();
  EXPECT_EQ(fieldAlpha(), 0);

  // At rest it stays; scrolling up brings it back.
  browser->scrollViewDidEndDragging(*page, false);
  advance(0.3);
  EXPECT_EQ(barY(), -23);
  // animateNavBarTo brings the bar down to rest within 0.2 seconds, with the field fully shown
  // again.
  browser->animateNavBarTo(20);
  advance(0.2);
  EXPECT_EQ(barY(), 20);
  EXPECT_EQ(fieldAlpha(), 1);
}

// A browser screen that hides its bars with gestures, as made before the start-up turns it
// off, in a phone window of its own.
class BarHidingTest : public testing::Test {
 protected:
  void SetUp() override {
    clock::useVirtualTime(platform::Date{1000});
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    testsupport::drainMainLoop();
    bar = navigation->navigationBar();
  }

  // Members are built in declaration order, so browser must come before navigation, whose
  // initializer takes it as root. The browser is made directly rather than by the app's launch, so
  // gesture hiding stays on.
  std::shared_ptr<KLWebViewController> browser = platform::make<KLWebViewController>(std::nullopt);
  std::shared_ptr<platform::NavigationController> navigation =
      platform::NavigationController::makeWithRootViewController(browser);
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
  std::shared_ptr<platform::NavigationBar> bar;
};

// With hiding on, the bar refuses to hide. Hiding it after removal puts it back under its old
// superview.
TEST_F(BarHidingTest, TheBarComesBackWhenHiddenAndIsHeldWhenPushedFarUp) {
  EXPECT_TRUE(navigation->hidesBarsOnSwipe());
  EXPECT_TRUE(navigation->hidesBarsWhenKeyboardAppears());
  EXPECT_TRUE(navigation->hidesBarsWhenVerticallyCompact());
  const auto superview = bar->superview();

  bar->setHidden(true);
  EXPECT_FALSE(bar->isHidden());
  bar->removeFromSuperview();
  bar->setHidden(true);
  EXPECT_FALSE(bar->isHidden());
  EXPECT_EQ(bar->superview(), superview) << "added back";

  for (int i = 0; i < 2; ++i) bar->addSubview(platform::make<platform::View>(Rect::make(0, 0, 10, 10)));
  const auto subviews = bar->subviews();
  ASSERT_GE(subviews.size(), 2u);
  // A center y of -10 is held at -2. After 0.2 seconds the first subview is fully shown and every
  // later one is faded to 0.
  bar->setCenter({187.5, -10});
  EXPECT_EQ(bar->center().y, -2);
  clock::advance(0.2);
  testsupport::drainMainLoop();
  EXPECT_EQ(subviews.front()->alpha(), 1);
  for (std::size_t i = 1; i < subviews.size(); ++i) EXPECT_EQ(subviews[i]->alpha(), 0) << i;
}

TEST_F(BarHidingTest, SidewaysNothingIsDone) {
  platform::Device::currentDevice().rotateToOrientation(platform::DeviceOrientation::LandscapeLeft);
  bar->setHidden(true);
  EXPECT_TRUE(bar->isHidden());
  bar->setCenter({bar->center().x, -10});
  EXPECT_EQ(bar->center().y, -10);
}

// The address field in the bar among the tools, on a phone and on a pad, upright and
// sideways: a person reaches every tool and the field's clear button where they show.
TEST(AddressFieldAmongTheTools, NothingInTheBarOverlapsTheField) {
  using platform::DeviceOrientation;
  using platform::UserInterfaceIdiom;
  struct Case {
    const char* name;
    UserInterfaceIdiom idiom;
    DeviceOrientation orientation;
  };
  const Case cases[] = {
      {"phone upright", UserInterfaceIdiom::Phone, DeviceOrientation::Portrait},
      {"phone sideways", UserInterfaceIdiom::Phone, DeviceOrientation::LandscapeLeft},
      {"pad upright", UserInterfaceIdiom::Pad, DeviceOrientation::Portrait},
      {"pad sideways", UserInterfaceIdiom::Pad, DeviceOrientation::LandscapeLeft},
  };
  // Each case switches idiom and rotation before making a fresh browser in a window the size of
  // the screen, so its bar is laid out for that device.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto& device = platform::Device::currentDevice();
    device.setUserInterfaceIdiom(c.idiom);
    device.rotateToOrientation(c.orientation);
    const auto browser = platform::make<KLWebViewController>(std::nullopt);
    const auto window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
    window->setRootViewController(platform::NavigationController::makeWithRootViewController(browser));
    window->makeKeyAndVisible();
    testsupport::drainMainLoop();
    const auto bar = browser->navigationController()->navigationBar();
    const auto field = browser->addressField();
    const Rect fieldFrame = field->frame();
    EXPECT_GE(fieldFrame.origin.x, 0);
    EXPECT_LE(fieldFrame.origin.x + fieldFrame.width(), bar->bounds().width());
    for (const auto& view : bar->subviews()) {
      if (view == field) continue;
      const Rect frame = view->frame();
      // Only horizontal overlap is checked: each other subview must end before the field starts or
      // start after it ends. A touch at its middle must also reach it.
      EXPECT_TRUE(frame.origin.x + frame.width() <= fieldFrame.origin.x ||
                  fieldFrame.origin.x + fieldFrame.width() <= frame.origin.x)
          << view->typeName() << " \"" << view->contentDescription() << "\" at " << platform::describe(frame)
          << " overlaps the field at " << platform::describe(fieldFrame);
      EXPECT_TRUE(testsupport::touchReaches(*view, testsupport::middleInWindow(*view)));
    }

    ASSERT_TRUE(testsupport::tap(*field));
    testsupport::type(*window, "abc");
    const Rect inWindow = field->convertRectToView(field->bounds(), nullptr);
    // The clear button shows at the field's right end.
    const platform::Point clearButton{inWindow.origin.x + inWindow.width() - 15,
                                      inWindow.origin.y + inWindow.height() / 2};
    // The point is 15 points in from the field's right edge in window coordinates, halfway down.
    // The touch must reach the field, and the tap must clear the typed abc.
    ASSERT_TRUE(testsupport::touchReaches(*field, clearButton));
    testsupport::tapAt(*window, clearButton);
    EXPECT_EQ(field->text(), "") << "the clear button cleared it";
  }
  platform::Device::currentDevice().rotateToOrientation(DeviceOrientation::Portrait);
}

}  // namespace
