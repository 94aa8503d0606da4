// The desktop window on the test's own X server, driven with real input events (xdotool)
// and checked on the views, on the screen and on the desktop's clipboard.
#include "platform/display/DesktopWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/media/RemoteControl.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"
#include "tests/support/Pictures.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/MainLoop.h"
#include "tests/support/SessionBus.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::pixelAt;
using testsupport::shows;
using platform::Point;
using platform::Rect;
using testsupport::runMainLoopUntil;
using testsupport::runTool;

// True when any single text command draws exactly this string; text drawn in pieces does not
// match.
bool showsText(const platform::Canvas& canvas, const std::string& text) {
  for (const auto& command : canvas.commands()) {
    if (const auto* drawn = std::get_if<platform::Canvas::Text>(&command); drawn && drawn->text == text) return true;
  }
  return false;
}

// Labels the screenshot that SetUp takes, so each test's picture has its own name.
std::string testName() { return testing::UnitTest::GetInstance()->current_test_info()->name(); }

// Records the touches it is handed, in window coordinates, the tap counts of those that end,
// and the pinches.
class TouchRecorder : public platform::View {
 public:
  using View::View;
  // One "phase x,y" entry per recorded touch, such as "began 100,200", in window points as
  // describe prints them.
  std::vector<std::string> touches;
  // The tap count of each ended touch, in order; a double click gives {1, 2}.
  std::vector<int> tapCounts;
  // The product of every pinch scale so far, starting from 1. Two steps of 1.25 give 1.5625.
  double pinched = 1;
  void touchesBegan(const platform::Touch& touch) override { record("began", touch); }
  void touchesMoved(const platform::Touch& touch) override { record("moved", touch); }
  void touchesEnded(const platform::Touch& touch) override {
    record("ended", touch);
    tapCounts.push_back(touch.tapCount);
  }
  bool pinchBy(double scale) override {
    pinched *= scale;
    return true;
  }

 private:
  // Only a repeat of the same "moved" entry is dropped. A began or ended entry is always kept,
  // even when it repeats the previous one.
  void record(const std::string& phase, const platform::Touch& touch) {
    const std::string entry = phase + " " + platform::describe(touch.locationInWindow.x) + "," +
                              platform::describe(touch.locationInWindow.y);
    // Many moves come for one drag; one is enough to tell.
    if (touches.empty() || touches.back() != entry || phase != "moved") touches.push_back(entry);
  }
};

// Records the remote-control events it takes.
class RemoteControlRecorder : public platform::RemoteControlResponder {
 public:
  // The subtypes of the events received, in arrival order.
  std::vector<platform::EventSubtype> events;
  bool canBecomeFirstResponder() const override { return true; }
  void remoteControlReceivedWithEvent(const platform::Event& event) override { events.push_back(event.subtype); }
};

// Counts the field's return requests, so the keyboard test can wait until Return has been handled.
class ReturnCounter : public platform::TextFieldDelegate {
 public:
  int returns = 0;
  bool textFieldShouldReturn(platform::TextField& /*field*/) override {
    ++returns;
    return true;
  }
};

// Tabs "Files" and "Music" of a phone window in a desktop window on the test's own X server:
// "Files" records touches, "Music" holds a text field.
class DesktopWindowTest : public testing::Test {
 protected:
  // Builds the whole tab hierarchy before opening the desktop window, so the first frame already
  // holds every view. It then waits until the X window is found and a screenshot shows the tab
  // bar.
  void SetUp() override {
    ASSERT_TRUE(testsupport::connectToDisplay(display));
    files->setTitle("Files");
    music->setTitle("Music");
    auto navigation = platform::NavigationController::makeWithRootViewController(music);
    navigation->setTitle("Music");
    tabs->setViewControllers({files, navigation});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    files->view()->addSubview(recorder);
    field->setPlaceholder("Name");
    field->setDelegate(returns);
    music->view()->addSubview(field);
    desktopWindow = platform::DesktopWindow::open(window);
    // The comma operator stores the found id in windowId and then tests it. The loop therefore
    // stops once a window with that title exists.
    ASSERT_TRUE(runMainLoopUntil([&] { return windowId = testsupport::findWindow("Vexmo"), !windowId.empty(); }, 20));
    // Input reaches the views once the window has shown itself.
    ASSERT_TRUE(testsupport::screenShows(windowId, "desktop-" + testName(), [](const platform::Bitmap& shot) {
      // {2, 660} falls inside the tab bar, which spans y 618 to 667 in this 667-high window.
      return shows(pixelAt(shot, Point{2, 660}), platform::palette::barBackground, 12);
    }));
  }

  // As an ASSERT inside a helper, a failure returns only from this function. The calling test
  // keeps running, though it is marked failed.
  void xdotool(std::vector<std::string> arguments) {
    ASSERT_EQ(runTool("xdotool", arguments).exitStatus, 0);
  }
  // Clicks at `point` of the window.
  void click(Point point) {
    // With --window, xdotool takes coordinates relative to the window, so these are the same
    // window points the views see.
    xdotool({"mousemove", "--window", windowId, platform::describe(point.x), platform::describe(point.y), "click",
             "1"});
  }

  // Declared first, so the display exists before the views and the desktop window. Because members
  // are destroyed in reverse order, it also outlives them.
  testsupport::VirtualDisplay display;
  std::shared_ptr<platform::ViewController> files = platform::make<platform::ViewController>();
  std::shared_ptr<platform::ViewController> music = platform::make<platform::ViewController>();
  std::shared_ptr<platform::TabBarController> tabs = platform::make<platform::TabBarController>();
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 375, 667));
  std::shared_ptr<TouchRecorder> recorder = platform::make<TouchRecorder>(Rect::make(0, 0, 375, 600));
  std::shared_ptr<platform::TextField> field = platform::make<platform::TextField>(Rect::make(20, 20, 335, 30));
  std::shared_ptr<ReturnCounter> returns = std::make_shared<ReturnCounter>();
  // Opened at the end of SetUp; shownCanvas() is what the tests inspect for drawn text.
  std::shared_ptr<platform::DesktopWindow> desktopWindow;
  // The X id found by title, passed to every xdotool call.
  std::string windowId;
};

// A badge set on the second tab must reach both the canvas and the real screen. The sampled pixel
// is 8 points right of the tab button's centre and 10 below its top.
TEST_F(DesktopWindowTest, ShowsTheViewsAndRedrawsWhatChanges) {
  // The Music tab button's rectangle in window coordinates, taking the bar's second subview as
  // that button.
  const Rect music = tabs->tabBar()->subviews()[1]->convertRectToView(tabs->tabBar()->subviews()[1]->bounds(), nullptr);
  tabs->viewControllers()[1]->tabBarItem()->setBadgeValue("7");

  EXPECT_TRUE(runMainLoopUntil([&] { return showsText(desktopWindow->shownCanvas(), "7"); }));
  const Point badge{music.origin.x + music.width() / 2 + 8, music.origin.y + 10};
  EXPECT_TRUE(testsupport::screenShows(windowId, "desktop-badge", [&](const platform::Bitmap& shot) {
    return shows(pixelAt(shot, badge), platform::palette::badge, 12);
  }));
}

// A press at {100, 200}, a move, and a release at {30, 220} must arrive as began, moved and ended
// touches at those window points.
TEST_F(DesktopWindowTest, ClicksAndDragsAreTouchesAtTheirPlaceInTheWindow) {
  xdotool({"mousemove", "--window", windowId, "100", "200", "mousedown", "1"});
  xdotool({"mousemove", "--window", windowId, "40", "210"});
  xdotool({"mousemove", "--window", windowId, "30", "220", "mouseup", "1"});

  ASSERT_TRUE(runMainLoopUntil([&] { return !recorder->touches.empty() && recorder->touches.back() == "ended 30,220"; }))
      << testing::PrintToString(recorder->touches);
  // The desktop may fold moves together; the last one is where the pointer went.
  EXPECT_EQ(recorder->touches.front(), "began 100,200");
  // Asserted before indexing size() - 2, so a list shorter than three fails here instead of
  // reading out of range.
  ASSERT_GE(recorder->touches.size(), 3u);
  // The final mousemove goes to {30, 220} before mouseup, so the last move sits at the release
  // point.
  EXPECT_EQ(recorder->touches[recorder->touches.size() - 2], "moved 30,220");
}

TEST_F(DesktopWindowTest, DoubleClickIsADoubleTapCtrlWheelAPinchAndEscapeCancelsAnAlert) {
  // Two clicks 50 ms apart at one place give a tap count of 1, then 2.
  xdotool({"mousemove", "--window", windowId, "100", "200", "click", "--repeat", "2", "--delay", "50", "1"});
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->tapCounts.size() >= 2; }));
  EXPECT_EQ(recorder->tapCounts, (std::vector<int>{1, 2}));

  // In X, buttons 4 and 5 are the wheel's up and down notches. With ctrl held, each up notch
  // scales the pinch by 1.25, so two give 1.5625. One notch down must bring the product back below
  // 1.5.
  xdotool({"keydown", "--window", windowId, "ctrl", "click", "4", "click", "4", "keyup", "--window", windowId, "ctrl"});
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->pinched > 1.5; })) << recorder->pinched;
  EXPECT_NEAR(recorder->pinched, 1.25 * 1.25, 1e-9) << "two notches up spread the fingers";
  xdotool({"keydown", "--window", windowId, "ctrl", "click", "5", "keyup", "--window", windowId, "ctrl"});
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->pinched < 1.5; })) << recorder->pinched;

  // The Cancel-style action is the one Escape triggers. The alert must also be dismissed, leaving
  // nothing presented.
  bool cancelled = false;
  auto alert = platform::make<platform::AlertController>("Title", std::nullopt, platform::AlertControllerStyle::Alert);
  alert->addAction(platform::AlertAction::actionWithTitle("Cancel", platform::AlertActionStyle::Cancel,
                                                          [&](auto&) { cancelled = true; }));
  tabs->presentViewController(alert, false);
  xdotool({"key", "--window", windowId, "Escape"});
  ASSERT_TRUE(runMainLoopUntil([&] { return cancelled; }));
  EXPECT_EQ(tabs->presentedViewController(), nullptr);
}

// The scroll view covers the top 300 points of the Files view. A notch at y 400 falls outside it
// and must not scroll it. Two notches at y 150 must scroll it exactly 80, that is 40 per notch.
TEST_F(DesktopWindowTest, TheWheelScrollsTheScrollViewUnderThePointer) {
  auto scrollView = platform::make<platform::ScrollView>(Rect::make(0, 0, 375, 300));
  scrollView->setContentSize(platform::Size{375, 3000});
  files->view()->addSubview(scrollView);

  xdotool({"mousemove", "--window", windowId, "100", "400", "click", "5"});
  xdotool({"mousemove", "--window", windowId, "100", "150", "click", "5", "click", "5"});

  ASSERT_TRUE(runMainLoopUntil([&] { return scrollView->contentOffset().y >= 80; }))
      << platform::describe(scrollView->contentOffset().y);
  EXPECT_EQ(scrollView->contentOffset().y, 80) << "two notches where it is; none beside it";
}

// Media keys reach the first responder only after beginReceivingRemoteControlEvents. Four taps
// give four events, and a separate press and release of AudioForward gives begin and end seeking:
// six in all.
TEST_F(DesktopWindowTest, MediaKeysAreRemoteControlEvents) {
  using enum platform::EventSubtype;
  platform::RemoteControl::sharedInstance().beginReceivingRemoteControlEvents();
  RemoteControlRecorder player;
  ASSERT_TRUE(player.becomeFirstResponder());

  xdotool({"key", "--window", windowId, "XF86AudioPlay", "XF86AudioNext", "XF86AudioPrev", "XF86AudioStop"});
  xdotool({"keydown", "--window", windowId, "XF86AudioForward"});
  xdotool({"keyup", "--window", windowId, "XF86AudioForward"});

  ASSERT_TRUE(runMainLoopUntil([&] { return player.events.size() >= 6; })) << player.events.size();
  EXPECT_EQ(player.events,
            (std::vector{RemoteControlTogglePlayPause, RemoteControlNextTrack, RemoteControlPreviousTrack,
                         RemoteControlStop, RemoteControlBeginSeekingForward, RemoteControlEndSeekingForward}));
}

TEST_F(DesktopWindowTest, ClickOnATabSelectsItAndTheKeyboardEditsTheTextField) {
  // {280, 640} is in the right half of the tab bar, on the Music tab.
  click(Point{280, 640});
  ASSERT_TRUE(runMainLoopUntil([&] { return tabs->selectedIndex() == 1; }));
  // The Music view's top sits at 64, below the status and navigation bars. 35 below that lands
  // inside the field, which spans y 20 to 50 of the view.
  click(Point{100, 64 + 35});
  ASSERT_TRUE(runMainLoopUntil([&] { return field->isFirstResponder(); }));

  // Plain letters: xdotool types others by remapping keys under the app, which races.
  xdotool({"type", "--window", windowId, "hello world"});
  ASSERT_TRUE(runMainLoopUntil([&] { return field->text() == "hello world"; })) << field->text();
  // BackSpace drops the "d", shift+Home selects the rest, ctrl+x cuts it to the general
  // pasteboard, and Return asks the delegate once.
  xdotool({"key", "--window", windowId, "BackSpace", "shift+Home", "ctrl+x", "Return"});
  ASSERT_TRUE(runMainLoopUntil([&] { return returns->returns == 1; }));
  EXPECT_EQ(field->text(), "");
  EXPECT_EQ(platform::Pasteboard::generalPasteboard()->string(), "hello worl");
}

// At 700 by 500 the 49-high tab bar must sit at the new bottom, y 451. The screen bounds and the
// window frame both take the new size.
TEST_F(DesktopWindowTest, ResizingGivesTheScreenAndTheWindowTheNewSize) {
  xdotool({"windowsize", windowId, "700", "500"});

  ASSERT_TRUE(runMainLoopUntil([&] { return tabs->tabBar()->frame() == Rect::make(0, 451, 700, 49); }))
      << platform::describe(tabs->tabBar()->frame());
  EXPECT_EQ(platform::Screen::mainScreen().bounds(), Rect::make(0, 0, 700, 500));
  EXPECT_EQ(window->frame(), Rect::make(0, 0, 700, 500));
}

// Text set on the general pasteboard must be readable from the CLIPBOARD selection, and text
// placed there by xclip must appear in the pasteboard.
TEST_F(DesktopWindowTest, GeneralPasteboardAndDesktopClipboardShareTheirText) {
  platform::Pasteboard::generalPasteboard()->setString("from the app");
  testsupport::RunningProgram reader("/usr/bin/env", {"xclip", "-selection", "clipboard", "-o"});
  // The app answers the clipboard request while its loop runs.
  EXPECT_TRUE(runMainLoopUntil([&] { return reader.readUntil("from the app", 0.01); }, 10)) << reader.output();

  testsupport::RunningProgram writer("/bin/sh",
                                     {"-c", "printf 'from the desktop' | xclip -selection clipboard -i -loops 1"});
  EXPECT_TRUE(runMainLoopUntil(
      [&] { return platform::Pasteboard::generalPasteboard()->string() == std::optional<std::string>("from the desktop"); },
      10));
}

// Without a session bus: no desktop notifications, and time that the test moves.
class NoSessionBusTest : public DesktopWindowTest {
 protected:
  // Done in the constructor because gtest runs it before SetUp, so both take effect before the
  // window opens.
  NoSessionBusTest() {
    testsupport::withoutSessionBus();
    platform::clock::useVirtualTime(platform::Date(0));
  }
};

// With no bus, the notification is drawn in the window as a banner. After advancing the clock by 3
// it must still show; after a further 1.5 it must be gone.
TEST_F(NoSessionBusTest, DeliveredNotificationShowsAsABannerForAFewSeconds) {
  const std::string body = "Download Complete: a.zip";
  platform::Application::sharedApplication().scheduleLocalNotification({.alertBody = body});

  ASSERT_TRUE(runMainLoopUntil([&] { return showsText(desktopWindow->shownCanvas(), body); }));
  EXPECT_TRUE(testsupport::screenShows(windowId, "desktop-banner", [](const platform::Bitmap& shot) {
    // {350, 20} lies in the banner across the window's top, which is drawn in a dark grey.
    return shows(pixelAt(shot, Point{350, 20}), platform::Color{0.17, 0.17, 0.17, 1}, 12);
  }));
  platform::clock::advance(3);
  // Runs pending main-loop work, so a removal already due would have happened before the check.
  testsupport::drainMainLoop();
  EXPECT_TRUE(showsText(desktopWindow->shownCanvas(), body));
  platform::clock::advance(1.5);
  EXPECT_TRUE(runMainLoopUntil([&] { return !showsText(desktopWindow->shownCanvas(), body); }));
}

// A notification service of the test's own, on a session bus of its own.
class NotificationServiceTest : public DesktopWindowTest {
 protected:
  // The bus is checked before the base SetUp builds and opens the window. The notification service
  // is served only once the window is up.
  void SetUp() override {
    ASSERT_TRUE(bus.isConnected());
    DesktopWindowTest::SetUp();
    ASSERT_TRUE(bus.serveNotifications());
  }

  testsupport::PrivateSessionBus bus;
};

// With a service on the bus, the notice goes to it as the window title, a colon and the body. No
// banner is drawn in the window as well.
TEST_F(NotificationServiceTest, DeliveredNotificationGoesToTheDesktopsService) {
  platform::Application::sharedApplication().scheduleLocalNotification({.alertBody = "Download Complete: a.zip"});

  ASSERT_TRUE(bus.waitForNotices(1, 10));
  EXPECT_EQ(bus.notices(), (std::vector<std::string>{"Vexmo: Download Complete: a.zip"}));
  EXPECT_FALSE(showsText(desktopWindow->shownCanvas(), "Download Complete: a.zip")) << "no banner as well";
}

}  // namespace
