#include "app/AppDelegate.h"

#include "app/KLNavigationController.h"
#include "app/KLTabBarController.h"
#include "browser/KLWebViewController.h"
#include "core/KLLockSplashViewController.h"
#include "core/KLPConfigManager.h"
#include "core/KLSettings.h"
#include "core/KLSettingsViewController.h"
#include "downloads/KLDownloadsViewController.h"
#include "files/KLFileType.h"
#include "files/KLFilesViewController.h"
#include "media/KLPlaylistsViewController.h"
#include "platform/base/URL.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// One tab: its root screen inside a navigation controller, with the tab's bar item.
std::shared_ptr<platform::ViewController> makeTab(std::shared_ptr<platform::ViewController> root,
                                                  const char* title, const char* imageName,
                                                  const char* selectedImageName, int tag) {
  auto navigationController =
      platform::NavigationController::makeWithRootViewController<KLNavigationController>(std::move(root));
  auto item = std::make_shared<platform::TabBarItem>(title, platform::Image::imageNamed(imageName), tag);
  item->setSelectedImage(platform::Image::imageNamed(selectedImageName));
  navigationController->setTabBarItem(std::move(item));
  return navigationController;
}

}  // namespace

// Also the settings' first use: the refresh reads and stamps its last-fetch time.
void AppDelegate::fetchConfig() { KLPConfigManager::sharedManager().fetchConfigIfNeeded(); }

bool AppDelegate::didFinishLaunchingWithOptions(platform::Application& /*application*/,
                                                const platform::Dictionary& /*launchOptions*/) {
  fetchConfig();
  // Inside this callback: the lock shows its splash on the launch notification that follows.
  platform::passcode::PasscodeLock::sharedLock().configure(
      {.keychainService = "KLPasscodeService",
       .keychainAccount = "KLPasscodeAccount",
       .touchIDReason = "Scan your fingerprint to use the app.",
       .maxAttempts = 5,
       .makeSplashViewController = [] { return platform::make<KLLockSplashViewController>(); }});

  window_ = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
  window_->setBackgroundColor(platform::Color::white());

  rootViewController_ = platform::make<KLTabBarController>();
  rootViewController_->setDelegate(weak_from_this());

  webViewController_ = platform::make<KLWebViewController>(
      platform::URL::fromString(KLSettings::sharedInstance().homepage()));
  webViewController_->setHideBarsWithGestures(false);

  rootViewController_->setViewControllers(makeTabs());

  warmUpKeyboard();

  window_->setRootViewController(rootViewController_);
  window_->makeKeyAndVisible();

  KLFileType::loadAllFileTypes();
  KLFileType::reloadCustomFileTypes();
  return true;
}

std::vector<std::shared_ptr<platform::ViewController>> AppDelegate::makeTabs() {
  std::vector<std::shared_ptr<platform::ViewController>> tabs;
  tabs.push_back(makeTab(webViewController_, "Browser", "Browser", "Browser-Selected", browserTabTag));
  tabs.push_back(makeTab(KLDownloadsViewController::sharedInstance(), "Downloads", "Downloads",
                         "Downloads-Selected", downloadsTabTag));
  // The list restarted the pending downloads before it had a tab to count them on.
  KLDownloadsViewController::sharedInstance()->updateBadge();
  tabs.push_back(makeTab(KLFilesViewController::sharedInstance(), "Files", "Files", "Files-Selected",
                         filesTabTag));
  tabs.push_back(makeTab(KLPlaylistsViewController::sharedInstance(), "Playlists", "playlists-tab-icon",
                         "playlists-tab-icon-selected", playlistsTabTag));
  settingsViewController_ = platform::make<KLSettingsViewController>();
  tabs.push_back(makeTab(settingsViewController_, "Settings", "Settings", "Settings-Selected", settingsTabTag));
  return tabs;
}

// Making a text field first responder once, before the window shows, loads the keyboard
// so that the first real tap on a field does not wait for it.
void AppDelegate::warmUpKeyboard() {
  auto field = platform::make<platform::TextField>();
  window_->addSubview(field);
  (void)field->becomeFirstResponder();
  (void)field->resignFirstResponder();
  field->removeFromSuperview();
}
