// The engine view inside the app's desktop window, and the scroll view that follows its page,
// on the test's own X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/display/DesktopWindow.h"
#include "platform/runtime/RunLoop.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/web/WebView.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::Point;
using platform::Rect;
using testsupport::runMainLoopUntil;

constexpr platform::Color red{1, 0, 0, 1};

class ScrollRecorder : public platform::ScrollViewDelegate {
 public:
  void scrollViewDidScroll(platform::ScrollView& scrollView) override {
    record("scroll " + platform::describe(scrollView.contentOffset().y));
  }
  void scrollViewDidEndDragging(platform::ScrollView&, bool willDecelerate) override {
    record(willDecelerate ? "end drag, decelerating" : "end drag");
  }
  void scrollViewDidEndDecelerating(platform::ScrollView&) override { record("end decelerating"); }

  void record(std::string call) {
    onMainThread = onMainThread && platform::RunLoop::isMainThread();
    calls.push_back(std::move(call));
  }
  bool saw(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

  std::vector<std::string> calls;
  bool onMainThread = true;
};

// A 400×400 window showing a web view at {50, 80, 300, 200}, in a desktop window.
class WebViewInWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::connectToDisplay(display));
    root->view()->setBackgroundColor(platform::Color::white());
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    root->view()->addSubview(webView);
    desktopWindow = platform::DesktopWindow::open(window);
    ASSERT_TRUE(runMainLoopUntil([&] { return windowId = testsupport::findWindow("Vexmo"), !windowId.empty(); }, 20));
  }

  void load(const std::string& path, const std::string& html) {
    server.route(path, {.headers = {{"Content-Type", "text/html"}}, .body = html});
    webView->loadRequest(platform::URLRequest(*platform::URL::fromString(server.url(path))));
  }
  // The scroll view's delegate, recording what it is told.
  [[nodiscard]] std::shared_ptr<ScrollRecorder> recordScrolling() {
    auto recorder = std::make_shared<ScrollRecorder>();
    webView->scrollView()->setScrollDelegate(recorder);
    return recorder;
  }
  [[nodiscard]] bool asked(const std::string& target) const {
    const auto requests = server.receivedRequests();
    return std::any_of(requests.begin(), requests.end(), [&](const auto& request) { return request.target == target; });
  }
  [[nodiscard]] bool screenShowsRedAt(Point point, bool isRed, const std::string& name) {
    return testsupport::screenShows(windowId, name, [&](const platform::Bitmap& shot) {
      return testsupport::shows(testsupport::pixelAt(shot, point), red, 40) == isRed;
    });
  }

  testsupport::VirtualDisplay display;
  testsupport::LoopbackServer server;
  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(Rect::make(0, 0, 400, 400));
  std::shared_ptr<platform::ViewController> root = platform::make<platform::ViewController>();
  std::shared_ptr<platform::WebView> webView = platform::make<platform::WebView>(Rect::make(50, 80, 300, 200));
  std::shared_ptr<platform::DesktopWindow> desktopWindow;
  std::string windowId;
};

TEST_F(WebViewInWindowTest, ThePageShowsAtTheViewsPlaceAndGoesWithTheView) {
  load("/", "<body style='background: #f00; margin: 0'></body>");
  // A busy machine may take long to start the engine's processes: the screen is looked at
  // once the page is in.
  ASSERT_TRUE(runMainLoopUntil([&] { return asked("/") && !webView->isLoading(); }, 90));

  EXPECT_TRUE(screenShowsRedAt({200, 180}, true, "web-view-in-window"));
  EXPECT_TRUE(screenShowsRedAt({200, 60}, false, "web-view-in-window-above"));
  EXPECT_TRUE(screenShowsRedAt({200, 300}, false, "web-view-in-window-below"));

  webView->setFrame(Rect::make(50, 250, 300, 100));
  EXPECT_TRUE(screenShowsRedAt({200, 300}, true, "web-view-moved"));
  EXPECT_TRUE(screenShowsRedAt({200, 180}, false, "web-view-moved-away"));

  // Something in front of it (an alert, say) would be hidden by the engine's view: the
  // page's picture shows in its place instead, under what covers it.
  const auto cover = platform::make<platform::View>(Rect::make(100, 260, 50, 50));
  cover->setBackgroundColor(platform::Color::white());
  root->view()->addSubview(cover);
  EXPECT_TRUE(testsupport::screenShows(windowId, "web-view-covered", [&](const platform::Bitmap& shot) {
    return testsupport::shows(testsupport::pixelAt(shot, {300, 330}), red, 40) &&
           testsupport::shows(testsupport::pixelAt(shot, {125, 285}), platform::Color::white(), 10);
  })) << "the page's picture around the cover";
  cover->removeFromSuperview();
  EXPECT_TRUE(screenShowsRedAt({125, 285}, true, "web-view-uncovered"));

  root->view()->setHidden(true);
  EXPECT_TRUE(screenShowsRedAt({300, 330}, false, "web-view-hidden"));
}

TEST_F(WebViewInWindowTest, TheScrollViewFollowsThePageAndScrollsIt) {
  platform::clock::useVirtualTime(platform::Date{1000});
  const auto recorder = recordScrolling();
  const auto scrollView = webView->scrollView();
  // The page tells the server where it is scrolled to.
  server.route("/at", {.body = ""});
  load("/long",
       "<body style='margin: 0'><div style='height: 3000px; width: 10px'></div><script>"
       "addEventListener('scroll', () => fetch('/at?' + Math.round(scrollY)));</script></body>");
  ASSERT_TRUE(runMainLoopUntil([&] { return scrollView->contentSize().height == 3000; }, 30));
  EXPECT_EQ(scrollView->frame(), Rect::make(0, 0, 300, 200));
  EXPECT_EQ(scrollView->contentInset(), platform::EdgeInsets{});

  scrollView->setContentOffset({0, 500});
  ASSERT_TRUE(runMainLoopUntil([&] { return asked("/at?500"); }, 10)) << "the page scrolled";
  EXPECT_EQ(recorder->calls, std::vector<std::string>{"scroll 500"});

  // The wheel, over the page.
  recorder->calls.clear();
  ASSERT_EQ(testsupport::runTool("xdotool", {"mousemove", "--window", windowId, "200", "180", "click", "5"}).exitStatus, 0);
  // The engine scrolls smoothly, frame by frame: wait until the page has been still a while.
  std::size_t callsSeen = 0;
  auto stillSince = std::chrono::steady_clock::now();
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        const auto now = std::chrono::steady_clock::now();
        if (recorder->calls.size() != callsSeen) callsSeen = recorder->calls.size(), stillSince = now;
        return callsSeen > 0 && now - stillSince > std::chrono::seconds(1);
      },
      15));
  EXPECT_GT(scrollView->contentOffset().y, 500);
  EXPECT_FALSE(recorder->saw("end decelerating")) << "the platform's clock stood still";
  platform::clock::advance(platform::WebScrollView::quietSpell);
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->saw("end decelerating"); }, 5));
  const auto& calls = recorder->calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "end decelerating"), 1) << testing::PrintToString(calls);
  EXPECT_EQ(calls.back(), "end decelerating");
  EXPECT_TRUE(calls.front().starts_with("scroll "));
  EXPECT_TRUE(recorder->onMainThread);
}

// The mouse's button held on the page is a finger on a phone's: a drag scrolls the page,
// a click is the page's own.
TEST_F(WebViewInWindowTest, ADragScrollsThePageAndAClickStillFollowsALink) {
  const auto recorder = recordScrolling();
  const auto scrollView = webView->scrollView();
  server.route("/linked", {.body = ""});
  // A link 300 points down the page, from 300 to 400.
  load("/long",
       "<body style='margin: 0'><div style='height: 300px'></div>"
       "<a href=/linked style='display: block; height: 100px'>link</a><div style='height: 3000px'></div></body>");
  ASSERT_TRUE(runMainLoopUntil([&] { return scrollView->contentSize().height > 3000; }, 30));

  // Up by 130 over the page, which shows at {50, 80, 300, 200}.
  const auto xdotool = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"mousemove", "--window", windowId});
    return testsupport::runTool("xdotool", arguments).exitStatus == 0;
  };
  ASSERT_TRUE(xdotool({"200", "250", "mousedown", "1"}));
  for (const char* y : {"230", "200", "160", "120"}) ASSERT_TRUE(xdotool({"200", y}));
  ASSERT_TRUE(xdotool({"200", "120", "mouseup", "1"}));
  ASSERT_TRUE(runMainLoopUntil([&] { return recorder->saw("end drag"); }, 10)) << testing::PrintToString(recorder->calls);
  EXPECT_NEAR(scrollView->contentOffset().y, 130, 0.5);

  // The link now shows from 250 to 350 in the window, cut at the page's end at 280.
  EXPECT_FALSE(asked("/linked")) << "the drag followed no link";
  ASSERT_TRUE(xdotool({"200", "265", "click", "1"}));
  EXPECT_TRUE(runMainLoopUntil([&] { return asked("/linked"); }, 10)) << "the click reached the page";
}

}  // namespace
