/*
 * Checks the browser's share sheet against a private desktop built for each test. SetUp writes
 * application entries and a defaults list, then launches the app. share() presents the sheet from
 * the action bar item, runs the main loop and returns the presented controller as an
 * ActivityViewController, or null. Subclasses override withMail or defaultBrowser to change the
 * desktop; SetUp runs after construction, so its calls reach those overrides. Tests read and tap
 * the sheet's buttons, then check the pasteboard or the arguments the recorder was started with.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "browser/KLWebViewController.h"
#include "platform/storage/AppHome.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Pasteboard.h"
#include "tests/browser/PersonInBrowser.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/fixtures/FileTree.h"
#include "tests/support/fixtures/PrivateDesktop.h"

namespace {

using platform::ActivityViewController;

constexpr const char* page = "https://news.test/today?id=7";

// The test's own desktop with a default web browser, a second browser of the kind the
// second-browser bit stands for and, when asked, a mail application; each one records the
// arguments it is started with.
class ShareTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::keepConfigurationServiceOnLoopback();
    const std::string desktop = platform::apphome::homeDirectory() + "/desktop";
    const std::string applications = desktop + "/data/applications/";
    // Every entry's Exec runs the same recorder with %u, so the recorded arguments show what
    // address was passed.
    const auto entry = [&](const std::string& file, const std::string& name, const std::string& types) {
      testsupport::writeTextFile(applications + file, "[Desktop Entry]\nType=Application\nName=" + name +
                                                          "\nExec=" + desktop + "/recorder %u\nMimeType=" + types + "\n");
    };
    entry("desk-browser.desktop", "Desk Browser", "x-scheme-handler/http;x-scheme-handler/https;");
    entry("google-chrome.desktop", "Second Browser", "x-scheme-handler/http;x-scheme-handler/https;");
    // Both http and https default to defaultBrowser(). The mail entry and its mailto default are
    // written only when withMail() is true.
    std::string defaults = "[Default Applications]\nx-scheme-handler/http=" + defaultBrowser() +
                           "\nx-scheme-handler/https=" + defaultBrowser() + "\n";
    if (withMail()) {
      entry("mailer.desktop", "Mailer", "x-scheme-handler/mailto;");
      defaults += "x-scheme-handler/mailto=mailer.desktop\n";
    }
    testsupport::writeTextFile(desktop + "/config/mimeapps.list", defaults);

    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
  }

  [[nodiscard]] virtual bool withMail() const { return true; }
  [[nodiscard]] virtual std::string defaultBrowser() const { return "desk-browser.desktop"; }

  // Returns null when nothing is presented or the presented controller is not an
  // ActivityViewController; the no-sheet test relies on that.
  std::shared_ptr<ActivityViewController> share(const std::optional<std::string>& item,
                                                const std::optional<std::string>& title) {
    browser->presentActivityControllerWithItem(item, title, browser->actionBarItem());
    testsupport::drainMainLoop();
    return std::dynamic_pointer_cast<ActivityViewController>(browser->presentedViewController());
  }

  // Made first: the desktop's folders are read once, on first use.
  testsupport::PrivateDesktop desktop;
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
};

// On the full desktop the order is Mail, Copy Link, each installed browser, then Cancel. Every
// listed type must be in the sheet's excluded list.
TEST_F(ShareTest, EveryActionOffersMailCopyLinkAndTheInstalledBrowsersNeverAnExcludedType) {
  const auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(testsupport::alertButtonTitles(*sheet),
            (std::vector<std::string>{"Mail", "Copy Link", "Open in Desk Browser", "Open in Second Browser", "Cancel"}));
  for (const char* never : {platform::activitytype::print, platform::activitytype::copyToPasteboard,
                            platform::activitytype::saveToCameraRoll, platform::activitytype::postToPhotoSite,
                            platform::activitytype::assignToContact}) {
    const auto& excluded = sheet->excludedActivityTypes();
    EXPECT_NE(std::find(excluded.begin(), excluded.end(), never), excluded.end()) << never;
  }
}

TEST_F(ShareTest, OnlyTheSetBitsAreOffered) {
  struct Row {
    std::uint64_t mask;
    std::vector<std::string> offered;
  };
  // Each row offers only its bits' items plus Cancel. System sharing gives Mail, the two browser
  // bits give the two installed browsers, and the third and phone browser bits give nothing on
  // this desktop.
  const std::vector<Row> rows{
      {KLWebViewController::copyLinkAction, {"Copy Link", "Cancel"}},
      {KLWebViewController::systemSharingAction, {"Mail", "Cancel"}},
      {KLWebViewController::systemBrowserAction | KLWebViewController::secondBrowserAction,
       {"Open in Desk Browser", "Open in Second Browser", "Cancel"}},
      {KLWebViewController::thirdBrowserAction | KLWebViewController::phoneBrowserAction, {"Cancel"}},
  };
  for (const auto& row : rows) {
    browser->setSupportedWebActions(row.mask);
    const auto sheet = share(page, "Today");
    ASSERT_TRUE(sheet) << row.mask;
    EXPECT_EQ(testsupport::alertButtonTitles(*sheet), row.offered) << row.mask;
    ASSERT_TRUE(browsertest::tapButtonTitled(*sheet->view(), "Cancel"));
    // Waits for the sheet to close after Cancel, so the next row's share starts with nothing
    // presented.
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !browser->presentedViewController(); }));
  }
}

// A missing address or a missing title presents nothing. Tapping the enabled action item before
// any page is loaded presents nothing either.
TEST_F(ShareTest, NoTitleOrNoAddressShowsNoSheet) {
  EXPECT_FALSE(share(std::nullopt, "Today"));
  EXPECT_FALSE(share(page, std::nullopt));
  browser->actionBarItem()->setEnabled(true);
  ASSERT_TRUE(testsupport::tap(*browser->actionBarItem()));
  EXPECT_FALSE(browser->presentedViewController()) << "a web view with no page has no address to share";
}

TEST_F(ShareTest, CopyLinkPutsTheAddressOnThePasteboardAsURLAndText) {
  const auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(browsertest::tapButtonTitled(*sheet->view(), "Copy Link"));
  const auto pasteboard = platform::Pasteboard::generalPasteboard();
  // The copy lands after main-loop work, so the test waits for it. The address must be on the
  // pasteboard both as the string and as the URL.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return pasteboard->string() == std::optional<std::string>(page); }));
  ASSERT_TRUE(pasteboard->url());
  EXPECT_EQ(pasteboard->url()->absoluteString(), page);
}

// Open passes the address as the only argument. Mail gets one mailto address with title and
// address percent-encoded: "Today & more" becomes Today%20%26%20more, and ':' '/' '?' '=' become
// %3A %2F %3F %3D in the body.
TEST_F(ShareTest, OpenHandsTheAddressAloneToTheBrowserAndMailGetsTitleAndAddress) {
  auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(browsertest::tapButtonTitled(*sheet->view(), "Open in Second Browser"));
  EXPECT_EQ(desktop.recordedArguments(), std::vector<std::string>{page});

  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !browser->presentedViewController(); }));
  sheet = share(page, "Today & more");
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(browsertest::tapButtonTitled(*sheet->view(), "Mail"));
  EXPECT_EQ(desktop.recordedArguments(),
            std::vector<std::string>{"mailto:?subject=Today%20%26%20more&body=https%3A%2F%2Fnews.test%2Ftoday%3Fid%3D7"});
}

class ShareWithoutMailTest : public ShareTest {
 protected:
  [[nodiscard]] bool withMail() const override { return false; }
};

// With no mail application on the desktop, Mail is dropped and Copy Link comes first.
TEST_F(ShareWithoutMailTest, MailIsOfferedOnlyWhereTheDesktopHasAMailApplication) {
  const auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(testsupport::alertButtonTitles(*sheet).front(), "Copy Link");
}

class ShareWithTheSecondBrowserAsDefaultTest : public ShareTest {
 protected:
  [[nodiscard]] std::string defaultBrowser() const override { return "google-chrome.desktop"; }
};

// With the second browser as default, only one open item is offered, for Second Browser; Desk
// Browser is not offered.
TEST_F(ShareWithTheSecondBrowserAsDefaultTest, TheDefaultBrowserIsOfferedOnce) {
  const auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet);
  EXPECT_EQ(testsupport::alertButtonTitles(*sheet),
            (std::vector<std::string>{"Mail", "Copy Link", "Open in Second Browser", "Cancel"}));
}

// On a pad the sheet is a popover whose source view is the action bar item's view.
TEST_F(ShareTest, OnAPadTheSheetPointsAtTheShareItem) {
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  const auto sheet = share(page, "Today");
  ASSERT_TRUE(sheet && sheet->popoverPresentationController());
  const auto anchor = browser->actionBarItem()->view();
  ASSERT_TRUE(anchor) << "the bar has made the item's view";
  EXPECT_EQ(sheet->popoverPresentationController()->sourceView(), anchor);
}

}  // namespace
