// The browser's navigation bar following a real page's scrolling, in the app's window on
// the test's own X server, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "browser/KLWebViewController.h"
#include "core/KLSettings.h"
#include "platform/base/Clock.h"
#include "platform/display/DesktopWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::runMainLoopUntil;

// A long page: a tap on its left half scrolls it down 30 points, on its right half back to
// its top.
constexpr const char* longPage =
    "<title>Long</title><body style='margin: 0'><div style='height: 4000px'></div><script>"
    "addEventListener('click', e => e.clientX < innerWidth / 2 ? scrollBy(0, 30) : scrollTo(0, 0));"
    "</script></body>";

TEST(BarsOnDisplay, ABarMovedByScrollingSettlesUpInAFifthOfASecondAndTheTopBringsItBackAtOnce) {
  testsupport::VirtualDisplay display;
  ASSERT_TRUE(testsupport::connectToDisplay(display));
  platform::clock::useVirtualTime(platform::Date{1000});
  testsupport::keepConfigurationServiceOnLoopback();
  testsupport::LoopbackServer server;
  server.route("/", {.headers = {{"Content-Type", "text/html"}}, .body = longPage});
  KLSettings::sharedInstance().setHomepage(server.url("/"));
  const auto delegate = platform::make<AppDelegate>();
  platform::Application::sharedApplication().launch(delegate);
  const auto desktopWindow = platform::DesktopWindow::open(platform::Application::sharedApplication().keyWindow());
  const auto browser = delegate->webViewController();
  const auto page = browser->webView();
  const auto bar = browser->navigationController()->navigationBar();
  std::string windowId;
  ASSERT_TRUE(runMainLoopUntil([&] { return windowId = testsupport::findWindow("Vexmo"), !windowId.empty(); }, 20));
  ASSERT_TRUE(runMainLoopUntil([&] { return page->scrollView()->contentSize().height == 4000; }, 30));
  const auto barY = [&] { return bar->frame().origin.y; };
  const platform::Rect place = page->convertRectToView(page->bounds(), nullptr);
  const auto tap = [&](double x) {
    return testsupport::runTool("xdotool", {"mousemove", "--window", windowId, platform::describe(x),
                                            platform::describe(place.origin.y + 100), "click", "1"})
        .exitStatus;
  };
  ASSERT_EQ(barY(), 20);

  ASSERT_EQ(tap(place.origin.x + 20), 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return page->scrollView()->contentOffset().y == 30; }, 10));
  EXPECT_EQ(barY(), -10) << "followed the page";
  // Delayed work reaches the main queue from the clock's own thread: a short real wait.
  const auto settle = [] { (void)runMainLoopUntil([] { return false; }, 0.5); };
  platform::clock::advance(platform::WebScrollView::quietSpell);
  settle();
  EXPECT_EQ(barY(), -10) << "the animation starts there";
  platform::clock::advance(0.1);
  ASSERT_TRUE(runMainLoopUntil([&] { return barY() != -10; }, 5));
  EXPECT_GT(barY(), -23) << "halfway";
  platform::clock::advance(0.1);
  ASSERT_TRUE(runMainLoopUntil([&] { return barY() == -23; }, 5)) << "fully up in 0.2 s: " << barY();
  EXPECT_EQ(browser->addressField()->alpha(), 0);

  // Not at the right edge: the scroll bar is there.
  ASSERT_EQ(tap(place.origin.x + place.width() * 3 / 4), 0);
  ASSERT_TRUE(runMainLoopUntil([&] { return page->scrollView()->contentOffset().y == 0; }, 10));
  EXPECT_EQ(barY(), 20) << "back at once";
}

}  // namespace
