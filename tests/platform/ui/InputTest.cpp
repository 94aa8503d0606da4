// Touches and keys as the window hands them to its views: the path the display and the tests
// share.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::Point;
using platform::Rect;
using platform::TouchPhase;
using platform::View;

// A tap is a Began and an Ended at the same point with nothing between them, so a handler that
// needs the touch to end where it began sees it do so.
void tap(platform::Window& window, Point point) {
  window.sendTouch(TouchPhase::Began, point);
  window.sendTouch(TouchPhase::Ended, point);
}

// Records the touches it is handed, and keeps them.
class TouchRecorder : public View {
 public:
  using View::View;
  std::vector<std::string> touches;
  void touchesBegan(const platform::Touch& touch) override { record("began", touch); }
  void touchesMoved(const platform::Touch& touch) override { record("moved", touch); }
  void touchesEnded(const platform::Touch& touch) override { record("ended", touch); }
  void touchesCancelled(const platform::Touch& touch) override { record("cancelled", touch); }

 private:
  void record(const std::string& phase, const platform::Touch& touch) {
    // Passing nullptr converts from window coordinates, as the conversion test below checks. A
    // recorder at (10, 10) therefore logs a touch at window point (15, 15) as 5,5.
    const Point local = convertPointFromView(touch.locationInWindow, nullptr);
    touches.push_back(phase + " " + platform::describe(local.x) + "," + platform::describe(local.y));
  }
};

TEST(HitTesting, FindsTheFrontmostDeepestViewThatTakesTouches) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  auto panel = platform::make<View>(Rect::make(100, 100, 100, 100));
  auto button = platform::make<View>(Rect::make(10, 10, 20, 20));
  auto overhang = platform::make<View>(Rect::make(90, 90, 50, 50));  // reaches past the panel
  auto hidden = platform::make<View>(Rect::make(0, 0, 100, 100));
  hidden->setHidden(true);
  auto transparent = platform::make<View>(Rect::make(0, 0, 100, 100));
  transparent->setAlpha(0);
  window->addSubview(panel);
  panel->addSubview(button);
  panel->addSubview(overhang);
  panel->addSubview(hidden);
  panel->addSubview(transparent);

  // At (115, 115) the hidden and transparent views lie over button, yet button wins because both
  // are skipped. At (195, 195) overhang is the only visible subview under the point. At (210, 210)
  // only overhang covers the point, but the point lies outside panel's 100 to 200 span, so the
  // search never looks inside panel.
  const struct {
    Point point;
    std::shared_ptr<View> expected;
    const char* why;
  } cases[] = {
      {{115, 115}, button, "a subview over its superview"},
      {{150, 150}, panel, "hidden and transparent views let touches through"},
      {{195, 195}, overhang, "the front subview wins where subviews overlap"},
      {{210, 210}, window, "a subview's part outside its superview takes no touch"},
      {{5, 5}, window, "the window itself"},
  };
  for (const auto& sample : cases) {
    EXPECT_EQ(window->hitTest(sample.point), sample.expected) << sample.why;
  }
  // A point outside the window's 320×480 bounds finds no view, and neither does any point once the
  // window is hidden.
  EXPECT_EQ(window->hitTest(Point{400, 10}), nullptr) << "outside the window";
  window->setHidden(true);
  EXPECT_EQ(window->hitTest(Point{5, 5}), nullptr) << "a hidden window";
}

TEST(HitTesting, ConvertsBetweenAViewsCoordinatesAndTheWindows) {
  // The window sits at (50, 50) on the screen, yet conversions to nullptr stop at window
  // coordinates. Button's bounds therefore map to (100 + 10, 100 + 20) = (110, 120).
  auto window = platform::make<platform::Window>(Rect::make(50, 50, 320, 480));
  auto panel = platform::make<View>(Rect::make(100, 100, 100, 100));
  auto button = platform::make<View>(Rect::make(10, 20, 20, 20));
  window->addSubview(panel);
  panel->addSubview(button);

  EXPECT_EQ(button->convertRectToView(button->bounds(), nullptr), Rect::make(110, 120, 20, 20))
      << "the window's own place on the screen does not count";
  EXPECT_EQ(button->convertPointToView(Point{1, 2}, panel.get()), (Point{11, 22}));
  EXPECT_EQ(button->convertPointFromView(Point{111, 122}, nullptr), (Point{1, 2}));
  // Converting from a view reverses the step: button's (1, 2) is panel's (1 + 10, 2 + 20).
  EXPECT_EQ(panel->convertPointFromView(Point{1, 2}, button.get()), (Point{11, 22}));
}

TEST(Touches, GoToTheViewTheyBeganOnUntilTheyEnd) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  auto recorder = platform::make<TouchRecorder>(Rect::make(10, 10, 50, 50));
  auto inner = platform::make<View>(Rect::make(0, 0, 10, 10));
  window->addSubview(recorder);
  recorder->addSubview(inner);

  window->sendTouch(TouchPhase::Began, Point{15, 15});  // on the inner view, which passes it on
  window->sendTouch(TouchPhase::Moved, Point{200, 15});
  // The Moved and Ended points lie outside recorder, but both still reach it. A touch stays with
  // the view it began on and is reported in that view's coordinates, so (200, 300) becomes
  // 190,290.
  window->sendTouch(TouchPhase::Ended, Point{200, 300});
  window->sendTouch(TouchPhase::Moved, Point{20, 20});  // no touch under way: nobody hears it
  window->sendTouch(TouchPhase::Began, Point{30, 30});
  window->sendTouch(TouchPhase::Began, Point{300, 300});  // a second begin cancels the first

  // The last Began lands at (300, 300), outside recorder, so the recorder hears only the cancel of
  // its own touch, given at the new point as 290,290.
  EXPECT_EQ(recorder->touches, (std::vector<std::string>{"began 5,5", "moved 190,5", "ended 190,290",
                                                          "began 20,20", "cancelled 290,290"}));
}

// Tabs "Files" and "Music" (a navigation controller) in a shown phone window.
class TabTaps : public testing::Test {
 protected:
  // In the 375×667 window the tab bar runs along the bottom, so y = 640 lies on it, and x = 280
  // falls on the second tab, index 1.
  void SetUp() override {
    files->setTitle("Files");
    music->setTitle("Music");
    tabs->setViewControllers({files, music});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<platform::ViewController> files = platform::make<platform::ViewController>();
  std::shared_ptr<platform::ViewController> musicRoot = platform::make<platform::ViewController>();
  std::shared_ptr<platform::NavigationController> music =
      platform::NavigationController::makeWithRootViewController(musicRoot);
  std::shared_ptr<platform::TabBarController> tabs = platform::make<platform::TabBarController>();
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
};

TEST_F(TabTaps, TapOnATabSelectsItAndAgainGoesBackToItsRoot) {
  tap(*window, Point{280, 640});
  EXPECT_EQ(tabs->selectedIndex(), 1u);

  // The pushed controller makes the stack two deep, so a count of one afterwards shows that the
  // second tap popped to the root rather than being ignored.
  music->pushViewController(platform::make<platform::ViewController>(), false);
  tap(*window, Point{280, 640});
  EXPECT_EQ(music->viewControllers().size(), 1u) << "a tap on the selected tab pops to its root";
}

TEST_F(TabTaps, TouchThatEndsOffTheTabItBeganOnTapsNothing) {
  // Three presses begin on the Music tab. One ends on another part of the bar, one ends above the
  // bar, and one is cancelled. None may select the tab, so the index stays 0.
  window->sendTouch(TouchPhase::Began, Point{280, 640});
  window->sendTouch(TouchPhase::Ended, Point{100, 640});
  window->sendTouch(TouchPhase::Began, Point{280, 640});
  window->sendTouch(TouchPhase::Ended, Point{280, 300});
  window->sendTouch(TouchPhase::Began, Point{280, 640});
  window->sendTouch(TouchPhase::Cancelled, Point{280, 640});

  EXPECT_EQ(tabs->selectedIndex(), 0u);
}

TEST(TextFieldTaps, TapStartsEditingAndThenPlacesTheCaret) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  auto field = platform::make<platform::TextField>(Rect::make(10, 10, 300, 30));
  field->setText("abcdef");
  window->addSubview(field);

  tap(*window, Point{20, 20});
  ASSERT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->selectedRange(), (platform::TextField::Range{6, 0})) << "the caret starts at the end";

  // A tap on a field that is already first responder moves the caret instead. x = 11 is just
  // inside the left edge at 10, so the caret goes before the first character.
  tap(*window, Point{11, 20});
  EXPECT_EQ(field->selectedRange(), (platform::TextField::Range{0, 0}));
  window->sendKey(platform::KeyPress{.text = "X"});
  EXPECT_EQ(field->text(), "Xabcdef") << "keys go to the first responder";
}

TEST(Touches, RecognizedLongPressTakesTheTouchFromItsViewAndAMoveFailsIt) {
  // Virtual time lets the 0.6 s hold pass the 0.5 s threshold without waiting.
  platform::clock::useVirtualTime(platform::Date(0));
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  auto recorder = platform::make<TouchRecorder>(Rect::make(0, 0, 200, 200));
  window->addSubview(recorder);
  std::vector<platform::GestureRecognizerState> seen;
  // On the view around the touched one: recognizers above the touched view watch too.
  window->addGestureRecognizer(platform::make<platform::LongPressGestureRecognizer>(
      [&seen](platform::GestureRecognizer& recognizer) { seen.push_back(recognizer.state()); }));

  window->sendTouch(TouchPhase::Began, Point{50, 50});
  platform::clock::advance(0.6);
  testsupport::drainMainLoop();
  window->sendTouch(TouchPhase::Ended, Point{50, 50});
  EXPECT_EQ(seen, (std::vector{platform::GestureRecognizerState::Began, platform::GestureRecognizerState::Ended}));
  // Once the window's recognizer begins, the view under the finger gets a cancel in place of its
  // end, at the point where the touch was.
  EXPECT_EQ(recorder->touches, (std::vector<std::string>{"began 50,50", "cancelled 50,50"}));

  seen.clear();
  recorder->touches.clear();
  window->sendTouch(TouchPhase::Began, Point{50, 50});
  // A 30-point move before the threshold fails the press. The recorder then gets the whole touch,
  // end included, and the action never runs.
  window->sendTouch(TouchPhase::Moved, Point{50, 80});
  platform::clock::advance(0.6);
  testsupport::drainMainLoop();
  window->sendTouch(TouchPhase::Ended, Point{50, 80});
  EXPECT_TRUE(seen.empty()) << "a finger that moved is no long press";
  EXPECT_EQ(recorder->touches, (std::vector<std::string>{"began 50,50", "moved 50,80", "ended 50,80"}));
}

TEST(Touches, ControlsAndBarButtonsActOnATouchThatEndsOnThem) {
  auto window = platform::make<platform::Window>(Rect::make(0, 0, 320, 480));
  window->setHidden(false);
  auto button = platform::make<platform::Button>(Rect::make(10, 10, 100, 40));
  int taps = 0;
  button->addAction(platform::ControlEvent::TouchUpInside, [&] { ++taps; });
  int barTaps = 0;
  auto barButton = platform::make<platform::BarButton>(
      platform::BarButtonItem::withTitle("Edit", platform::BarButtonItemStyle::Plain, [&] { ++barTaps; }));
  barButton->setFrame(Rect::make(10, 100, 60, 44));
  window->addSubview(button);
  window->addSubview(barButton);

  // The button is highlighted while the finger is on it and loses the highlight once a move leaves
  // its frame. The Ended at (200, 20) then lands off the button and does not count.
  window->sendTouch(TouchPhase::Began, Point{20, 20});
  EXPECT_TRUE(button->isHighlighted()) << "held";
  window->sendTouch(TouchPhase::Moved, Point{200, 20});
  EXPECT_FALSE(button->isHighlighted()) << "the finger left it";
  window->sendTouch(TouchPhase::Ended, Point{200, 20});
  // Of the four taps, only the first on each control counts. Disabling the button, or the bar
  // button's item, stops its action, so each count ends at one.
  tap(*window, Point{20, 20});
  button->setEnabled(false);
  tap(*window, Point{20, 20});
  tap(*window, Point{20, 120});
  barButton->item()->setEnabled(false);
  tap(*window, Point{20, 120});

  EXPECT_EQ(taps, 1);
  EXPECT_EQ(barTaps, 1);
}

}  // namespace
