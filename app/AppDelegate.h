#pragma once

#include <memory>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/Application.h"
#include "platform/ui/Make.h"
#include "platform/ui/TabBarController.h"

namespace platform {
class ViewController;
class Window;
}  // namespace platform

class KLSettingsViewController;
class KLTabBarController;
class KLWebViewController;

// The application delegate: at launch it brings up the settings, the window and the tab
// bar with the five tabs, and after launch does nothing more. Made once, with
// platform::make<AppDelegate>(), by the entry point; main thread.
class AppDelegate final : public platform::ApplicationDelegate,
                          public platform::TabBarControllerDelegate,
                          public std::enable_shared_from_this<AppDelegate> {
 public:
  // Tags of the tab bar items, in the tabs' order.
  static constexpr int browserTabTag = 12312;
  static constexpr int downloadsTabTag = 18731;
  static constexpr int filesTabTag = 19422;
  static constexpr int playlistsTabTag = 41222;
  static constexpr int settingsTabTag = 14312;

  explicit AppDelegate(platform::MakeKey /*key*/) {}

  static void fetchConfig();

  bool didFinishLaunchingWithOptions(platform::Application& application,
                                     const platform::Dictionary& launchOptions) override;

  [[nodiscard]] std::shared_ptr<platform::Window> window() const { return window_; }
  [[nodiscard]] std::shared_ptr<KLTabBarController> rootViewController() const { return rootViewController_; }
  [[nodiscard]] std::shared_ptr<KLWebViewController> webViewController() const { return webViewController_; }
  [[nodiscard]] std::shared_ptr<KLSettingsViewController> settingsViewController() const {
    return settingsViewController_;
  }

 private:
  [[nodiscard]] std::vector<std::shared_ptr<platform::ViewController>> makeTabs();
  void warmUpKeyboard();

  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<KLTabBarController> rootViewController_;
  std::shared_ptr<KLWebViewController> webViewController_;
  std::shared_ptr<KLSettingsViewController> settingsViewController_;
};
