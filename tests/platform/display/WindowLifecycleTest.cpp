// The application's states as the desktop moves its window: a window manager (openbox) on
// the test's own X server minimises it and gives the focus away and back (xdotool), and a
// screen saver of the test's own says on a session bus that it locks the screen.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/display/DesktopWindow.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/Palette.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/SessionBus.h"
#include "tests/support/VirtualDisplay.h"
#include "tests/support/WindowManager.h"

namespace {

using Steps = std::vector<std::string>;
using platform::Application;
using testsupport::runMainLoopUntil;
using testsupport::runTool;

const Steps resignActive{"willResignActive"};
const Steps becomeActive{"didBecomeActive"};
const Steps toBackground{"willResignActive", "didEnterBackground"};
const Steps toForeground{"willEnterForeground", "didBecomeActive"};

// A launched application whose window shows in a desktop window, under a window manager; the
// steps the application takes are recorded by their notifications.
class WindowLifecycleTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windowManager.isRunning());
    ASSERT_TRUE(testsupport::connectToDisplay(display));
    const std::pair<const char*, const char*> recorded[] = {
        {Application::willResignActiveNotification, "willResignActive"},
        {Application::didEnterBackgroundNotification, "didEnterBackground"},
        {Application::willEnterForegroundNotification, "willEnterForeground"},
        {Application::didBecomeActiveNotification, "didBecomeActive"}};
    for (const auto& [notification, step] : recorded) {
      observations.push_back(platform::NotificationCenter::defaultCenter().addObserver(
          notification, nullptr, [this, step = std::string(step)](const platform::Notification&) {
            steps.push_back(step);
          }));
    }
    Application::sharedApplication().launch(nullptr);
    window->setRootViewController(platform::make<platform::ViewController>());
    window->makeKeyAndVisible();
    desktopWindow = platform::DesktopWindow::open(window);
    ASSERT_TRUE(runMainLoopUntil([&] { return windowId = testsupport::findWindow("Vexmo"), !windowId.empty(); }, 20));
    ASSERT_TRUE(runMainLoopUntil([] { return gtkWindowHasFocus(); }, 20)) << "the new window is given the focus";
    steps.clear();
  }

  static bool gtkWindowHasFocus() {
    for (GList* windows = gtk_window_list_toplevels(); windows; windows = g_list_delete_link(windows, windows)) {
      if (gtk_window_is_active(GTK_WINDOW(windows->data)) && g_strcmp0(gtk_window_get_title(GTK_WINDOW(windows->data)), "Vexmo") == 0) {
        g_list_free(windows);
        return true;
      }
    }
    return false;
  }

  void xdotool(const std::vector<std::string>& arguments) {
    ASSERT_EQ(runTool("xdotool", arguments).exitStatus, 0) << testing::PrintToString(arguments);
  }

  // Runs the main loop until as many steps as expected were taken; the steps taken so far.
  Steps stepsOnceThere(const Steps& expected) {
    (void)runMainLoopUntil([&] { return steps.size() >= expected.size(); }, 20);
    return std::exchange(steps, {});
  }

  testsupport::VirtualDisplay display;
  testsupport::WindowManager windowManager;
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Rect::make(0, 0, 375, 667));
  std::shared_ptr<platform::DesktopWindow> desktopWindow;
  std::string windowId;
  Steps steps;
  std::vector<platform::Subscription> observations;
};

TEST_F(WindowLifecycleTest, FocusGoingAndComingIsInactiveAndActiveAndMinimisingIsTheBackgroundUntilRestored) {
  GtkWidget* other = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(other), "Other");
  gtk_window_present(GTK_WINDOW(other));
  EXPECT_EQ(stepsOnceThere(resignActive), resignActive) << "another window took the focus";

  xdotool({"windowactivate", windowId});
  EXPECT_EQ(stepsOnceThere(becomeActive), becomeActive);

  xdotool({"windowminimize", windowId});
  EXPECT_EQ(stepsOnceThere(toBackground), toBackground);
  EXPECT_EQ(Application::sharedApplication().applicationState(), platform::ApplicationState::Background);

  xdotool({"windowactivate", windowId});
  EXPECT_EQ(stepsOnceThere(toForeground), toForeground);

  // Minimised while another window has the focus: the app was inactive already.
  gtk_window_present(GTK_WINDOW(other));
  EXPECT_EQ(stepsOnceThere(resignActive), resignActive);
  xdotool({"windowminimize", windowId});
  EXPECT_EQ(stepsOnceThere({"didEnterBackground"}), Steps{"didEnterBackground"});
  gtk_window_destroy(GTK_WINDOW(other));
  xdotool({"windowactivate", windowId});
  EXPECT_EQ(stepsOnceThere(toForeground), toForeground);
  EXPECT_EQ(Application::sharedApplication().applicationState(), platform::ApplicationState::Active);
}

// A screen saver of the test's own on a session bus of the test's own.
class ScreenLockTest : public WindowLifecycleTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bus.isConnected());
    WindowLifecycleTest::SetUp();
    ASSERT_TRUE(bus.ownName("org.freedesktop.ScreenSaver"));
  }

  [[nodiscard]] bool screenSaverSaysActive(bool active) {
    return bus.emitSignal("/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "ActiveChanged",
                          g_variant_new("(b)", active));
  }

  testsupport::PrivateSessionBus bus;
};

TEST_F(ScreenLockTest, TheLockedScreenIsTheBackgroundUntilItIsUnlocked) {
  ASSERT_TRUE(screenSaverSaysActive(true));
  EXPECT_EQ(stepsOnceThere(toBackground), toBackground);

  ASSERT_TRUE(screenSaverSaysActive(false));
  EXPECT_EQ(stepsOnceThere(toForeground), toForeground);
}

// Without a session bus, notifications show as banners in the window; the time they show
// for is the test's to move.
class NoSessionBusLifecycleTest : public WindowLifecycleTest {
 protected:
  NoSessionBusLifecycleTest() {
    testsupport::withoutSessionBus();
    platform::clock::useVirtualTime(platform::Date(0));
  }

  [[nodiscard]] bool showsBanner() const {
    for (const auto& command : desktopWindow->shownCanvas().commands()) {
      const auto* text = std::get_if<platform::Canvas::Text>(&command);
      if (text && text->text == body) return true;
    }
    return false;
  }

  const std::string body = "Download Complete: a.zip";
};

TEST_F(NoSessionBusLifecycleTest, ANotificationDeliveredWhileMinimisedShowsItsBannerOnTheReturn) {
  xdotool({"windowminimize", windowId});
  ASSERT_EQ(stepsOnceThere(toBackground), toBackground);
  auto& application = Application::sharedApplication();
  application.scheduleLocalNotification({.alertBody = body});
  ASSERT_TRUE(runMainLoopUntil([&] { return application.deliveredLocalNotifications().size() == 1; }));
  testsupport::drainMainLoop();
  EXPECT_FALSE(showsBanner()) << "nobody sees a minimised window";

  xdotool({"windowactivate", windowId});
  ASSERT_EQ(stepsOnceThere(toForeground), toForeground);
  EXPECT_TRUE(runMainLoopUntil([&] { return showsBanner(); }));
  EXPECT_TRUE(testsupport::screenShows(windowId, "lifecycle-banner-on-return", [](const platform::Bitmap& shot) {
    return testsupport::shows(testsupport::pixelAt(shot, platform::Point{350, 20}),
                              platform::Color{0.17, 0.17, 0.17, 1}, 12);
  }));
}

}  // namespace
