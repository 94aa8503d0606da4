/*
 * Tests the app's launch. Each test makes an AppDelegate with platform::make, keeps the
 * configuration service on loopback, and hands the delegate to the shared Application's launch().
 * It then checks the result: the tab bar's five tabs and their items, the order of the
 * notifications the launch posts, the browser's start address read from the settings, and the
 * application's state as it moves to the background and back.
 */
#include "app/AppDelegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "app/KLNavigationController.h"
#include "app/KLTabBarController.h"
#include "browser/KLWebViewController.h"
#include "core/KLSettings.h"
#include "core/KLSettingsViewController.h"
#include "downloads/KLDownloadsViewController.h"
#include "files/KLFilesViewController.h"
#include "media/KLPlaylistsViewController.h"
#include "platform/base/URL.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/OfflineConfiguration.h"

namespace {

// The app's screens, like the platform's, are made only through platform::make().
static_assert(!std::is_default_constructible_v<AppDelegate> && !std::is_default_constructible_v<KLTabBarController> &&
              !std::is_default_constructible_v<KLNavigationController> &&
              !std::is_default_constructible_v<KLSettingsViewController> &&
              !std::is_default_constructible_v<KLDownloadsViewController> &&
              !std::is_default_constructible_v<KLFilesViewController> &&
              !std::is_default_constructible_v<KLPlaylistsViewController> &&
              !std::is_constructible_v<KLWebViewController, std::optional<platform::URL>>);

// Keeps the configuration service on loopback before launch() runs, and returns the delegate so a
// test can reach its window and controllers.
std::shared_ptr<AppDelegate> launchApp() {
  testsupport::keepConfigurationServiceOnLoopback();
  auto delegate = platform::make<AppDelegate>();
  platform::Application::sharedApplication().launch(delegate);
  return delegate;
}

// Gives "(none)" for a null image, so a missing icon fails the name comparison with a readable
// value instead of dereferencing null.
std::string imageName(const std::shared_ptr<platform::Image>& image) { return image ? image->name() : "(none)"; }

TEST(AppLaunch, ShowsTheFiveTabsInOrderWithTheBrowserSelected) {
  auto delegate = launchApp();
  auto window = delegate->window();
  ASSERT_TRUE(window);
  SCOPED_TRACE(window->recursiveDescription());

  struct Tab {
    std::string title;
    int tag;
    std::string image;
    std::string selectedImage;
    std::shared_ptr<platform::ViewController> root;
  };
  // Order matters: entry i is checked against tab i. Roots are compared by pointer, so each must
  // be the very object the delegate or the shared instance hands out.
  const std::vector<Tab> expected = {
      {"Browser", 12312, "Browser", "Browser-Selected", delegate->webViewController()},
      {"Downloads", 18731, "Downloads", "Downloads-Selected", KLDownloadsViewController::sharedInstance()},
      {"Files", 19422, "Files", "Files-Selected", KLFilesViewController::sharedInstance()},
      {"Playlists", 41222, "playlists-tab-icon", "playlists-tab-icon-selected",
       KLPlaylistsViewController::sharedInstance()},
      {"Settings", 14312, "Settings", "Settings-Selected", delegate->settingsViewController()},
  };
  auto tabBarController = delegate->rootViewController();
  ASSERT_EQ(window->rootViewController(), tabBarController);
  EXPECT_TRUE(window->isKeyWindow());
  const auto& tabs = tabBarController->viewControllers();
  ASSERT_EQ(tabs.size(), expected.size());
  for (std::size_t index = 0; index < tabs.size(); ++index) {
    SCOPED_TRACE("tab " + std::to_string(index));
    // The cast gives null when a tab is not wrapped in a KLNavigationController, and the ASSERT
    // then ends the test.
    auto navigationController = std::dynamic_pointer_cast<KLNavigationController>(tabs[index]);
    ASSERT_TRUE(navigationController);
    // Without this check, a null expected root could match a null top view controller, and the
    // comparison below would pass on nothing.
    ASSERT_TRUE(expected[index].root);
    EXPECT_EQ(navigationController->topViewController(), expected[index].root);
    auto item = navigationController->tabBarItem();
    EXPECT_EQ(item->title(), expected[index].title);
    EXPECT_EQ(item->tag(), expected[index].tag);
    EXPECT_EQ(imageName(item->image()), expected[index].image);
    EXPECT_EQ(imageName(item->selectedImage()), expected[index].selectedImage);
  }
  // The browser, at index 0, is selected at launch.
  EXPECT_EQ(tabBarController->selectedIndex(), 0u);
  EXPECT_EQ(tabBarController->selectedViewController(), tabs[0]);
  EXPECT_TRUE(delegate->webViewController()->isVisible());
}

// Records, in order, what the launch shows: the keyboard warm-up, the window becoming key,
// and the application's own notifications.
TEST(AppLaunch, RunsItsStepsInOrder) {
  std::vector<std::string> steps;
  auto& center = platform::NotificationCenter::defaultCenter();
  std::vector<platform::Subscription> observations;
  // Each observer appends the notification's name and describe()'s result at the moment the
  // notification arrives. The Subscriptions are kept in `observations` so they live until the test
  // ends.
  auto observe = [&](const char* name, std::function<std::string()> describe) {
    // The callback outlives this lambda's call, so `name` and `describe` are copied into it, while
    // `steps` is shared by reference.
    observations.push_back(center.addObserver(name, nullptr, [&steps, name, describe](const platform::Notification&) {
      steps.push_back(std::string(name) + describe());
    }));
  };
  std::shared_ptr<AppDelegate> delegate = platform::make<AppDelegate>();
  // Reads `delegate` when the notification fires rather than when the lambda is made. This is why
  // `delegate` is created before the observers, and why launchApp() is not used: the observers
  // must exist between make() and launch().
  auto windowState = [&delegate] {
    auto window = delegate->window();
    // A notification posted before the delegate has a window records " (no window)".
    if (!window) return std::string(" (no window)");
    return std::string(window->rootViewController() ? " root" : " no-root") +
           (window->isHidden() ? " hidden" : " shown") + (window->isKeyWindow() ? " key" : "");
  };
  observe(platform::TextField::textDidBeginEditingNotification, windowState);
  observe(platform::TextField::textDidEndEditingNotification, windowState);
  observe(platform::Window::didBecomeKeyNotification, windowState);
  observe(platform::Window::didBecomeVisibleNotification, windowState);
  observe(platform::Application::didFinishLaunchingNotification, windowState);
  observe(platform::Application::didBecomeActiveNotification, windowState);

  // Called before launch(), as launchApp() does, with the observers already in place so no step is
  // missed.
  testsupport::keepConfigurationServiceOnLoopback();
  platform::Application::sharedApplication().launch(delegate);

  // The keyboard warm-up's begin and end editing come first, while the window has no root and is
  // hidden. The window then becomes key before it becomes visible, and both application
  // notifications come after that.
  EXPECT_EQ(steps, (std::vector<std::string>{
                       "TextFieldTextDidBeginEditingNotification no-root hidden",
                       "TextFieldTextDidEndEditingNotification no-root hidden",
                       "WindowDidBecomeKeyNotification root hidden key",
                       "WindowDidBecomeVisibleNotification root shown key",
                       "ApplicationDidFinishLaunchingNotification root shown key",
                       "ApplicationDidBecomeActiveNotification root shown key",
                   }));
  EXPECT_EQ(delegate->window()->firstResponder(), nullptr);
  // After the warm-up, no field keeps focus and the window holds one subview.
  EXPECT_EQ(delegate->window()->subviews().size(), 1u) << "the warm-up field was left in the window";
}

TEST(AppLaunch, OpensTheBrowserOnTheDefaultHomePageWithBarsKept) {
  auto delegate = launchApp();

  auto browser = delegate->webViewController();
  ASSERT_TRUE(browser->url());
  EXPECT_EQ(browser->url()->absoluteString(), KLSettings::defaultHomepage);
  EXPECT_FALSE(browser->hideBarsWithGestures());
}

// A stored homepage that does not parse as a URL must leave the browser with no start address
// rather than fall back to the default.
TEST(AppLaunch, StoredHomePageThatIsNoURLGivesTheBrowserNoStartAddress) {
  auto& defaults = platform::UserDefaults::standardUserDefaults();
  defaults.setObject("homepage_KL", "not an address");
  // The value must be written out before launch() so that the app reads it.
  ASSERT_TRUE(defaults.synchronize());

  auto delegate = launchApp();

  EXPECT_FALSE(delegate->webViewController()->url());
}

TEST(AppLaunch, IsActiveAfterLaunchAndMovesBetweenStates) {
  auto delegate = launchApp();
  auto& application = platform::Application::sharedApplication();
  EXPECT_EQ(application.applicationState(), platform::ApplicationState::Active);

  // Coming back from the background must leave the browser tab selected.
  application.moveToBackground();
  EXPECT_EQ(application.applicationState(), platform::ApplicationState::Background);
  application.moveToForeground();
  EXPECT_EQ(application.applicationState(), platform::ApplicationState::Active);
  EXPECT_EQ(delegate->rootViewController()->selectedIndex(), 0u);
}

}  // namespace
