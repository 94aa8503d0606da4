// The Browser tab launched behind the passcode lock, on the test's own X server, with its
// home page at the loopback server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "app/KLTabBarController.h"
#include "browser/KLWebViewController.h"
#include "core/KLSettings.h"
#include "platform/kits/PasscodeLock.h"
#include "platform/kits/PasscodeSplashViewController.h"
#include "platform/storage/Keychain.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::runMainLoopUntil;

TEST(BrowserBehindTheLock, AfterTheRightPasscodeTheHomePageLoads) {
  testsupport::VirtualDisplay display;
  ASSERT_TRUE(testsupport::connectToDisplay(display));
  testsupport::LoopbackServer server;
  server.route("/", {.headers = {{"Content-Type", "text/html"}}, .body = "<title>Home</title>home"});
  testsupport::keepConfigurationServiceOnLoopback();
  KLSettings::sharedInstance().setHomepage(server.url("/"));
  ASSERT_TRUE(platform::keychain::setPassword({"KLPasscodeService", "KLPasscodeAccount"}, "1234"));

  const auto delegate = platform::make<AppDelegate>();
  platform::Application::sharedApplication().launch(delegate);
  const auto browser = delegate->webViewController();
  auto& lock = platform::passcode::PasscodeLock::sharedLock();
  ASSERT_TRUE(lock.splashViewController()) << "locked at launch";
  // The passcode screen shows over the splash, its hidden field taking the keys.
  ASSERT_TRUE(runMainLoopUntil([&] {
    const auto responder = delegate->window()->firstResponder();
    return responder && lock.splashViewController() && lock.splashViewController()->presentedViewController();
  }));
  // Covered as it began, the tab stopped its load.
  EXPECT_FALSE(browser->webView()->isLoading());

  testsupport::type(*delegate->window(), "1234");
  ASSERT_TRUE(runMainLoopUntil([&] { return !delegate->rootViewController()->presentedViewController(); }, 10))
      << "unlocked";
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->webView()->title() == "Home"; }, 30))
      << server.receivedRequests().size() << " requests reached the server";
  EXPECT_EQ(server.receivedRequests().at(0).target, "/");
}

}  // namespace
