// The Browser tab on the test's own X server, with real pages from the loopback server.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "browser/KLWebViewController.h"
#include "core/KLSettings.h"
#include "platform/display/DesktopWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/web/URLOpener.h"
#include "tests/browser/PersonInBrowser.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"
#include "tests/support/Person.h"
#include "tests/support/Pictures.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// Stands in for the shared URL opener. It claims only mailto addresses, and it records each
// address it is asked to open and reports success, without handing anything on.
class RecordingOpener : public platform::URLOpener {
 public:
  std::vector<std::string> opened;

 protected:
  bool canOpen(const platform::URL& url) override { return url.scheme() == "mailto"; }
  bool open(const platform::URL& url) override {
    opened.push_back(url.absoluteString());
    return true;
  }
};

// Turns each "%" followed by two hex digits into that byte and copies every other character
// unchanged, so "AT%26T" becomes "AT&T". A "%" with fewer than two characters after it is copied
// as it is. A "+" stays a "+", and std::stoi throws on a non-hex pair.
std::string percentDecoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

// Each test starts with Home loaded from the loopback server. Searches are sent to the same
// server. The recording opener is installed before launch so that links leaving the app reach it.
class BrowserOnDisplayTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::connectToDisplay(display));
    testsupport::keepConfigurationServiceOnLoopback();
    platform::URLOpener::setShared(opener);
    page("/", homeTitled() ? "<title>Home</title>home" : "home");
    auto& settings = KLSettings::sharedInstance();
    settings.setHomepage(server.url("/"));
    // The primary search address is the bare server URL, so searches arrive at this server. The
    // test below finds them under "/search?q=".
    settings.setPrimarySearchAddress(server.url(""));
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
    // Share is offered once a page has loaded.
    ASSERT_TRUE(homeTitled() ? showsPage("Home")
                             : runMainLoopUntil([&] { return browser->actionBarItem()->isEnabled(); }, 30));
  }
  // The shared opener is reset so that later tests do not keep using this fixture's recorder.
  void TearDown() override { platform::URLOpener::setShared(nullptr); }

  [[nodiscard]] virtual bool homeTitled() const { return true; }

  void page(const std::string& path, const std::string& html, const std::string& type = "text/html") {
    server.route(path, {.headers = {{"Content-Type", type}}, .body = html});
  }
  [[nodiscard]] bool showsPage(const std::string& title) {
    return runMainLoopUntil([&] { return browser->webView()->title() == title && !browser->webView()->isLoading(); },
                            30);
  }
  void type(const std::string& text) { ASSERT_TRUE(browsertest::enterAddress(*browser, text)); }
  // The match is on the whole request target, including any query string.
  std::vector<LoopbackServer::ReceivedRequest> requestsFor(const std::string& target) const {
    std::vector<LoopbackServer::ReceivedRequest> found;
    for (auto& request : server.receivedRequests()) {
      if (request.target == target) found.push_back(request);
    }
    return found;
  }
  // Returns null when nothing is presented or the presented controller is not an alert.
  std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(browser->presentedViewController());
  }

  testsupport::VirtualDisplay display;
  LoopbackServer server;
  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
};

TEST_F(BrowserOnDisplayTest, EveryRequestOfAPageLeavesWithTheSettingsAgentAndNoRefererOrOrigin) {
  // The same server reached under the name "localhost". The redirect chain is started from this
  // address.
  const std::string elsewhere = "http://localhost:" + std::to_string(server.port());
  page("/full",
       "<html><head><title>Full</title><link rel=stylesheet href=/style.css><script src=/app.js></script>"
       "<style>@font-face { font-family: f; src: url(/font.woff); } p { font-family: f; }</style></head>"
       "<body><p>text</p><img src=/picture.png><iframe src=/frame></iframe></body></html>");
  page("/style.css", "body { color: black; }", "text/css");
  page("/app.js",
       "fetch('/fetched').then(() => { const x = new XMLHttpRequest(); x.open('POST', '/posted');"
       " x.send('a=1'); });",
       "application/javascript");
  page("/frame", "<title>Inner</title>inner");
  page("/fetched", "ok", "text/plain");
  page("/posted", "ok", "text/plain");
  server.route("/r1", {.status = 302, .headers = {{"Location", "/r2"}}});
  server.route("/r2", {.status = 302, .headers = {{"Location", "/moved"}}});
  page("/moved", "<title>Moved</title>moved");
  // The agent setting changes only after Home has loaded, so the check below skips the first
  // request.
  KLSettings::sharedInstance().setUserAgentType(2);

  type(server.url("/full"));
  ASSERT_TRUE(showsPage("Full"));
  // The XHR is sent only after the fetch resolves, which can be after the title shows. The test
  // waits for "/posted" before checking headers.
  ASSERT_TRUE(runMainLoopUntil([&] { return !requestsFor("/posted").empty(); }, 10));
  type(elsewhere + "/r1");
  // If the load fails, the message lists every request the server saw, as "method target; " pairs.
  ASSERT_TRUE(showsPage("Moved")) << browser->webView()->title().value_or("(no title)") << [&] {
    std::string seen;
    for (const auto& request : server.receivedRequests()) seen += request.method + " " + request.target + "; ";
    return seen;
  }();

  for (const char* target : {"/full", "/style.css", "/app.js", "/picture.png", "/frame", "/font.woff", "/fetched",
                             "/posted", "/r1", "/r2", "/moved"}) {
    EXPECT_FALSE(requestsFor(target).empty()) << target << " was never asked for";
  }
  const auto requests = server.receivedRequests();
  // The home page came before the setting.
  for (auto request = requests.begin() + 1; request != requests.end(); ++request) {
    EXPECT_EQ(request->header("User-Agent"), KLSettings::sharedInstance().userAgent()) << request->target;
    EXPECT_FALSE(request->header("Referer")) << request->target;
    EXPECT_FALSE(request->header("Origin")) << request->target;
  }

  // The redirects are followed: the current URL is the final "/moved", not the typed "/r1".
  EXPECT_EQ(browser->currentURL(), elsewhere + "/moved");
}

TEST_F(BrowserOnDisplayTest, AgentsOfEveryKindAndTheViewsOwnWhenTheSettingsHaveNone) {
  struct Case {
    std::int64_t type;
    std::optional<std::string> custom;
    std::string sent;
  };
  // Only a known type without a custom agent, or a custom agent without a line break, changes the
  // header. The type with no custom agent (0), a custom agent containing "\n" (4), and type 7 all
  // fall back to the web view's own agent.
  const std::vector<Case> cases{
      {0, std::nullopt, platform::WebView::ownUserAgent},
      {4, "Custom Agent/2", "Custom Agent/2"},
      {4, "Line\nBreak", platform::WebView::ownUserAgent},
      {7, std::nullopt, platform::WebView::ownUserAgent},
  };
  auto& settings = KLSettings::sharedInstance();
  int n = 0;
  for (const auto& c : cases) {
    settings.setUserAgentType(c.type);
    settings.setCustomUserAgent(c.custom);
    // Each case gets its own path, so requestsFor sees only that case's request. The second case,
    // for example, loads "/agent2".
    const std::string path = "/agent" + std::to_string(++n);
    page(path, "<title>" + path + "</title>");
    type(server.url(path));
    ASSERT_TRUE(showsPage(path));
    EXPECT_EQ(requestsFor(path).at(0).header("User-Agent"), c.sent) << c.type;
  }
}

TEST_F(BrowserOnDisplayTest, ASearchReachesTheServiceAsTyped) {
  // The text mixes characters that have meaning in a query ("+", "&", "#", the space) with a
  // two-byte non-ASCII sequence. Each has to survive encoding.
  const std::string typed = "c++ AT&T #1 \xC3\xBC";
  page("/search", "<title>Results</title>");
  type(typed);
  ASSERT_TRUE(showsPage("Results"));
  const auto asked = server.receivedRequests().back();
  ASSERT_TRUE(asked.target.starts_with("/search?q=")) << asked.target;
  // substr(10) drops the 10 characters of "/search?q=". The decoded rest must equal the typed text
  // byte for byte, so a "+" must have been sent encoded and not as a space.
  EXPECT_EQ(percentDecoded(asked.target.substr(10)), typed);
}

TEST_F(BrowserOnDisplayTest, AFileIsOfferedCancelKeepsThePageAndContinueAsksTheServerNotThePerson) {
  server.route("/a.zip", {.headers = {{"Content-Type", "application/zip"}}, .body = "PK"});
  page("/with-frame", "<title>Framed</title><iframe src=/inner.zip></iframe>");
  server.route("/inner.zip", {.headers = {{"Content-Type", "application/zip"}}, .body = "PK"});

  type(server.url("/with-frame"));
  ASSERT_TRUE(showsPage("Framed"));
  // The zip inside a frame is requested, but no alert is raised for it.
  ASSERT_TRUE(runMainLoopUntil([&] { return !requestsFor("/inner.zip").empty(); }, 10));
  EXPECT_FALSE(alert()) << "a sub-frame's file is not offered";

  type(server.url("/a.zip"));
  ASSERT_TRUE(runMainLoopUntil([&] { return alert() != nullptr; }, 30));
  EXPECT_EQ(alert()->title(), "a.zip");
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert()->view(), "Cancel"));
  // After Cancel, the previous page stays on screen and remains the web view's request.
  ASSERT_TRUE(showsPage("Framed"));
  EXPECT_EQ(browser->webView()->request()->url().absoluteString(), server.url("/with-frame"));

  type(server.url("/a.zip"));
  ASSERT_TRUE(runMainLoopUntil([&] { return alert() != nullptr; }, 30));
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert()->view(), "Continue"));
  // Three requests in total: the first try that was cancelled, the second try, and the fetch made
  // after Continue.
  ASSERT_TRUE(runMainLoopUntil([&] { return requestsFor("/a.zip").size() == 3; }, 30));
  ASSERT_TRUE(runMainLoopUntil([&] { return !browser->webView()->isLoading(); }, 30));
  EXPECT_FALSE(alert()) << "asked once";
  // Once that load is over, the browser's continueNavigation flag is back to false.
  EXPECT_FALSE(browser->continueNavigation());
}

TEST_F(BrowserOnDisplayTest, AMailLinkGoesToTheDesktopAndThePageStays) {
  page("/mail", "<title>Mail</title><a id=m href='mailto:someone@example.com'>write</a>"
                "<script>addEventListener('load', () => document.getElementById('m').click());</script>");
  type(server.url("/mail"));
  ASSERT_TRUE(showsPage("Mail"));
  // The address goes to the recording opener, and the web view keeps the mail page as its request.
  ASSERT_TRUE(runMainLoopUntil([&] { return !opener->opened.empty(); }, 10));
  EXPECT_EQ(opener->opened, std::vector<std::string>{"mailto:someone@example.com"});
  EXPECT_EQ(browser->webView()->request()->url().absoluteString(), server.url("/mail"));
}

TEST_F(BrowserOnDisplayTest, TitlesFillTheBackListAndTheSnapshotShowsThePage) {
  page("/red", "<title>Red</title><body style='background: rgb(200, 30, 40)'></body>");
  type(server.url("/red"));
  ASSERT_TRUE(showsPage("Red"));
  ASSERT_TRUE(testsupport::tap(*browser->stateBarItem())) << "Reload";
  // Reload adds a second Red entry, giving Home, Red, Red. The test waits because titles fill in
  // after loading.
  ASSERT_TRUE(runMainLoopUntil([&] { return browser->webView()->backList().size() == 3; }, 30));
  std::vector<std::string> titles;
  for (const auto& item : browser->webView()->backList()) titles.push_back(item.title());
  EXPECT_EQ(titles, (std::vector<std::string>{"Home", "Red", "Red"}));
  // The address field shows the page title, not the URL.
  EXPECT_EQ(browser->addressField()->text(), "Red");
  EXPECT_TRUE(browser->backwardBarItem()->isEnabled());

  ASSERT_TRUE(testsupport::tap(*browser->backwardBarItem()));
  ASSERT_TRUE(showsPage("Home"));
  ASSERT_EQ(browser->webView()->forwardList().size(), 1u);
  EXPECT_EQ(browser->webView()->forwardList()[0].title(), "Red");

  std::optional<platform::Bitmap> snapshot;
  // Each outer attempt asks for a new snapshot and waits up to 20 for its callback. It accepts the
  // snapshot only if it has any ink pixels, so a blank capture taken too early triggers another
  // attempt until the limit of 30.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        bool done = false;
        browser->webView()->takeSnapshot([&](std::optional<platform::Bitmap> taken) {
          snapshot = std::move(taken);
          done = true;
        });
        return runMainLoopUntil([&] { return done; }, 20) && snapshot && testsupport::inkPixelsIn(*snapshot, platform::Rect::make(0, 0, snapshot->width, snapshot->height)) > 0;
      },
      30));
  // The picture is kept under "browser-home" so it can be looked at after the run.
  testsupport::keep(*snapshot, "browser-home");
}

}  // namespace

namespace {

TEST_F(BrowserOnDisplayTest, TheActivityIndicatorAndTheStateItemsLabelFollowTheLoad) {
  // The body is 3019 bytes sent at 1500 bytes a second, so the load lasts about two seconds. That
  // is long enough to see the indicator and the Stop label.
  server.route("/slow", {.headers = {{"Content-Type", "text/html"}},
                         .body = "<title>Slow</title>" + std::string(3000, ' '),
                         .bytesPerSecond = 1500});
  // Only items that have an accessibility label are listed. Items without one are left out of the
  // comparison.
  const auto labels = [&] {
    std::vector<std::string> said;
    for (const auto& item : browser->toolbarItems()) {
      if (const auto label = item->accessibilityLabel()) said.push_back(*label);
    }
    return said;
  };
  EXPECT_FALSE(platform::isNetworkActivityIndicatorVisible());
  EXPECT_EQ(labels(), (std::vector<std::string>{"Backward", "Forward", "Reload", "Bookmarks", "Share"}));
  type(server.url("/slow"));
  EXPECT_TRUE(runMainLoopUntil([] { return platform::isNetworkActivityIndicatorVisible(); }, 10));
  // While loading, the state item reads Stop. Once the load ends, it reads Reload again.
  EXPECT_EQ(browser->stateBarItem()->accessibilityLabel(), "Stop");
  ASSERT_TRUE(showsPage("Slow"));
  EXPECT_FALSE(platform::isNetworkActivityIndicatorVisible());
  EXPECT_EQ(labels(), (std::vector<std::string>{"Backward", "Forward", "Reload", "Bookmarks", "Share"}));
}

}  // namespace

namespace {

class UntitledHomeOnDisplayTest : public BrowserOnDisplayTest {
 protected:
  // SetUp serves Home without a title and waits for Share to be enabled instead of for a title.
  [[nodiscard]] bool homeTitled() const override { return false; }
};

TEST_F(UntitledHomeOnDisplayTest, APageWithoutATitleHasNothingToShare) {
  EXPECT_EQ(browser->webView()->title(), std::nullopt);
  ASSERT_TRUE(testsupport::tap(*browser->actionBarItem()));
  // Tapping Share on an untitled page presents nothing.
  EXPECT_FALSE(browser->presentedViewController());
}

}  // namespace
