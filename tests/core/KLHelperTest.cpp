/*
 * Tests KLHelper's static helpers and its shared banner. The helpers cover recreated document
 * folders, folder detection through symlinks, local date text, a named pasteboard and a local
 * notification delayed on the virtual clock. The tests share process state: the TZ variable, the
 * clock, the config manager and KLHelper::sharedInstance. The banner test relies on the shared
 * instance first reading the config it sets. The parameterised suite builds the app's tab layout,
 * then moves the banner container between tab views with configureAds, as tab switches do.
 */
#include "core/KLHelper.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "core/KLPConfig.h"
#include "core/KLPConfigManager.h"
#include "platform/base/Clock.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/MainLoop.h"

namespace {

namespace fs = std::filesystem;
using platform::Rect;

TEST(KLHelperTest, FixedFoldersAreMadeAgainAfterTheyWereRemoved) {
  const fs::path documents = platform::apphome::documentsDirectory();
  // Both folders must sit directly in documents before they are removed.
  for (const auto& folder : {KLHelper::downloadsDirectory(), KLHelper::artworkDirectory()}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::path(folder).parent_path(), documents);
    fs::remove_all(folder);
  }
  // The accessors recreate the folders they return, so after removal the paths are the same and
  // exist again on disk.
  EXPECT_EQ(KLHelper::downloadsDirectory(), (documents / "Downloads").string());
  EXPECT_EQ(KLHelper::artworkDirectory(), (documents / "Artworks").string());
  EXPECT_TRUE(fs::is_directory(documents / "Downloads"));
  EXPECT_TRUE(fs::is_directory(documents / "Artworks"));
}

TEST(KLHelperTest, IsDirectoryOnlyForAnExistingFolder) {
  const fs::path downloads = KLHelper::downloadsDirectory();
  // A plain file and a symlink to the folder are made inside Downloads; a missing name is checked
  // as well.
  std::ofstream(downloads / "notes.txt") << "text";
  fs::create_directory_symlink(downloads, downloads / "link to folder");

  EXPECT_TRUE(KLHelper::isDirectory(downloads));
  // A symlink to a folder counts as a folder, while a file and a missing path do not.
  EXPECT_TRUE(KLHelper::isDirectory(downloads / "link to folder"));
  EXPECT_FALSE(KLHelper::isDirectory(downloads / "notes.txt"));
  EXPECT_FALSE(KLHelper::isDirectory(downloads / "missing"));
}

TEST(KLHelperTest, DateTextIsDayMonthYearAndTwentyFourHourTimeInTheLocalZone) {
  // This zone is one hour ahead of UTC in standard time and switches to summer time on the last
  // Sunday of March. The instant below falls before the switch, so 13:07:09 UTC is shown as
  // 14:07:09, day first.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  const platform::Date sevenPastOnePmUtc{1488719229};  // 2017-03-05T13:07:09Z

  EXPECT_EQ(KLHelper::stringForDate(sevenPastOnePmUtc), "05/03/2017 14:07:09");
}

}  // namespace

namespace {

TEST(KLHelperTest, PasteboardIsTheSameNamedOneOnEveryCall) {
  const auto pasteboard = KLHelper::pasteboard();
  ASSERT_TRUE(pasteboard);
  EXPECT_EQ(pasteboard->name(), "VexmoPasteboard");
  // Each call returns the same object. Looking it up by name without creating it also finds that
  // object.
  EXPECT_EQ(KLHelper::pasteboard(), pasteboard);
  EXPECT_EQ(platform::Pasteboard::withName("VexmoPasteboard", platform::Pasteboard::Create::No), pasteboard);
}

TEST(KLHelperTest, NotificationIsDeliveredOneSecondLaterWithTheDefaultSound) {
  setenv("TZ", "Europe/Lisbon", 1);
  // Virtual time fixes "now", so the fire date can be compared exactly.
  platform::clock::useVirtualTime(platform::Date{1'500'000'000});
  auto& application = platform::Application::sharedApplication();

  KLHelper::sendLocalNotificationForMessage("Download Complete: song.mp3");
  // After 0.99 s, with the loop drained, nothing has been delivered.
  platform::clock::advance(0.99);
  testsupport::drainMainLoop();
  EXPECT_TRUE(application.deliveredLocalNotifications().empty());
  // The extra 0.01 s makes 1.00 s, when the notification becomes due.
  platform::clock::advance(0.01);
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !application.deliveredLocalNotifications().empty(); }));

  // The fire date is the start plus one second, and the time zone is the TZ name set above.
  const platform::LocalNotification expected{
      .alertBody = "Download Complete: song.mp3",
      .fireDate = platform::Date{1'500'000'001},
      .timeZone = "Europe/Lisbon",
      .soundName = platform::LocalNotification::defaultSoundName,
  };
  EXPECT_EQ(application.deliveredLocalNotifications(), std::vector{expected});
}

TEST(KLHelperTest, BannerTakesTheConfiguredAdUnitIdOnceAndAsksForTheScreenInFront) {
  auto config = std::make_shared<KLPConfig>();
  // The shared banner takes this config's ad unit id. The later config below does not change it.
  config->setParams(platform::Dictionary{{"AP_bannerAdViewIDPhone_RC", "first-unit"}});
  KLPConfigManager::sharedManager().setConfig(config);
  auto& helper = KLHelper::sharedInstance();

  auto later = std::make_shared<KLPConfig>();
  later->setParams(platform::Dictionary{{"AP_bannerAdViewIDPhone_RC", "later-unit"}});
  KLPConfigManager::sharedManager().setConfig(later);
  EXPECT_EQ(KLHelper::sharedInstance().adView()->adUnitID(), "first-unit") << "a new id waits for the next launch";
  // The banner loads nothing until configureAds makes its container.
  EXPECT_EQ(helper.adView()->loadCount(), 0) << "no ad before the container is needed";

  auto window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
  auto root = platform::make<platform::ViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  // The banner presents from the window's root, and then from whatever that root has presented on
  // top.
  EXPECT_EQ(helper.adView()->viewControllerForPresentingModalView(), root);
  auto presented = platform::make<platform::ViewController>();
  root->presentViewController(presented, false);
  EXPECT_EQ(helper.adView()->viewControllerForPresentingModalView(), presented);
}

// The app's shape: two tabs, each a navigation controller, in a shown window, on a phone or
// a pad.
class SharedBannerTest : public testing::TestWithParam<platform::UserInterfaceIdiom> {
 protected:
  // The idiom is set before the window is built, so the banner size follows it. The members below
  // are initialised before SetUp runs.
  void SetUp() override {
    platform::Device::currentDevice().setUserInterfaceIdiom(GetParam());
    window = platform::make<platform::Window>(platform::Screen::mainScreen().bounds());
    tabs->setViewControllers({first, second});
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<platform::NavigationController> first =
      platform::NavigationController::makeWithRootViewController(platform::make<platform::ViewController>());
  std::shared_ptr<platform::NavigationController> second =
      platform::NavigationController::makeWithRootViewController(platform::make<platform::ViewController>());
  std::shared_ptr<platform::TabBarController> tabs = platform::make<platform::TabBarController>();
  std::shared_ptr<platform::Window> window;
};

TEST_P(SharedBannerTest, BannerSitsOneBannerHeightAboveTheTabBarAndMovesWithTheTabs) {
  const bool pad = GetParam() == platform::UserInterfaceIdiom::Pad;
  const double width = window->bounds().width();
  // The containerTop example: on a phone the container starts 2 × 50 = 100 above the tab bar, so
  // its bottom is 50 above the navigation view's bottom edge. On a pad it is 2 × 90 = 180.
  const platform::Size banner = pad ? platform::Size{728, 90} : platform::Size{320, 50};
  // The navigation view ends at the tab bar; the container's bottom is one banner above it.
  const double containerTop = window->bounds().height() - platform::TabBarController::tabBarHeight - 2 * banner.height;

  KLHelper::configureAds(first->view());
  window->layoutIfNeeded();

  auto& helper = KLHelper::sharedInstance();
  const auto container = helper.containerView();
  EXPECT_EQ(helper.adView()->frame().size, banner);
  EXPECT_EQ(container->superview(), first->view());
  EXPECT_EQ(container->frame(), Rect::make(0, containerTop, width, banner.height)) << window->recursiveDescription();
  // The ad is centred in the container. A 375-wide window would put the 320-wide phone banner at x
  // 27.5.
  EXPECT_EQ(helper.adView()->frame(), Rect::make((width - banner.width) / 2, 0, banner.width, banner.height));
  EXPECT_EQ(container->backgroundColor(), (platform::Color{236.0 / 255, 240.0 / 255, 241.0 / 255, 0.95}));
  // The first configureAds makes the container and requests one ad.
  EXPECT_EQ(helper.adView()->loadCount(), 1);
  EXPECT_TRUE(helper.adView()->isAutomaticallyRefreshingContents());

  // What the tabs do: the one that disappears stops the refresh, the one that appears
  // attaches the banner again.
  for (int switches = 0; switches < 3; ++switches) {
    // Rounds 0, 1 and 2 go to second, first and second, so the banner ends on the second tab. Each
    // round stops the refresh as the tab that disappears would, selects the other tab and
    // reattaches the banner there.
    const auto& to = switches % 2 == 0 ? second : first;
    helper.adView()->stopAutomaticallyRefreshingContents();
    tabs->setSelectedIndex(switches % 2 == 0 ? 1 : 0);
    KLHelper::configureAds(to->view());
  }
  window->layoutIfNeeded();

  EXPECT_EQ(container->superview(), second->view());
  EXPECT_EQ(container->frame(), Rect::make(0, containerTop, width, banner.height));
  // Moving the container takes its constraints out of the former host. Only the current host's
  // three remain.
  EXPECT_TRUE(first->view()->constraints().empty()) << "nothing left behind in the former host";
  EXPECT_EQ(second->view()->constraints().size(), 3u);
  EXPECT_EQ(container->constraints().size(), 3u) << "no pile-up inside the container";
  EXPECT_EQ(helper.adView()->constraints().size(), 2u);
  // Reattaching reuses the container, so no new ad is requested, and the refresh is running again.
  EXPECT_EQ(helper.adView()->loadCount(), 1) << "one ad request, when the container was made";
  EXPECT_TRUE(helper.adView()->isAutomaticallyRefreshingContents());
}

// The whole suite runs once as a phone and once as a pad, named after the idiom.
INSTANTIATE_TEST_SUITE_P(Idioms, SharedBannerTest,
                         testing::Values(platform::UserInterfaceIdiom::Phone, platform::UserInterfaceIdiom::Pad),
                         [](const auto& info) {
                           return info.param == platform::UserInterfaceIdiom::Pad ? "Pad" : "Phone";
                         });

}  // namespace
