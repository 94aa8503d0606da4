/*
 * Tests the browser screen's own logic after a launch with no display. The areas covered are:
 * typed text becoming an address or a search, host-name checks, request headers rewritten from the
 * settings, other schemes routed through the shared URL opener, questions about downloadable
 * responses, the tool layout on phone and pad, and the address field. SetUp installs a
 * RecordingOpener as the shared opener before launching, so every question the browser puts to it
 * is recorded, and TearDown removes it. The two search addresses are fixed so the expected search
 * URLs are known.
 */
#include "browser/KLWebViewController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "core/KLSettings.h"
#include "downloads/KLDownloadPromptViewController.h"
#include "files/KLFileType.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/Window.h"
#include "platform/web/URLOpener.h"
#include "tests/browser/PersonInBrowser.h"
#include "tests/support/AlertActions.h"
#include "tests/support/MainLoop.h"
#include "tests/support/OfflineConfiguration.h"

namespace {

using platform::URL;
using platform::URLRequest;
using platform::WebPolicyDecisionListener;

// Dereferences the parse result unchecked, so every address given must parse.
URL url(const std::string& text) { return *URL::fromString(text); }

// Records each address asked about and each one opened. Only mailto counts as openable, and
// opening always reports success.
class RecordingOpener : public platform::URLOpener {
 public:
  std::vector<std::string> asked;
  std::vector<std::string> opened;

 protected:
  bool canOpen(const URL& url) override {
    asked.push_back(url.absoluteString());
    return url.scheme() == "mailto";
  }
  bool open(const URL& url) override {
    opened.push_back(url.absoluteString());
    return true;
  }
};

// The app launched on its Browser tab, with no display: pages fail to load, everything
// else is as a person would find it.
class BrowserTest : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::keepConfigurationServiceOnLoopback();
    platform::URLOpener::setShared(opener);
    delegate = platform::make<AppDelegate>();
    platform::Application::sharedApplication().launch(delegate);
    browser = delegate->webViewController();
    auto& settings = KLSettings::sharedInstance();
    settings.setPrimarySearchAddress("http://first.test");
    settings.setSecondarySearchAddress("http://second.test");
  }
  void TearDown() override { platform::URLOpener::setShared(nullptr); }

  // What the listener was told, once the main queue has run.
  struct Decided {
    std::shared_ptr<WebPolicyDecisionListener> listener;
    // The answers live behind a shared pointer that the listener's callback also holds. Answers
    // recorded later on the main queue therefore show in the returned copy.
    std::shared_ptr<std::vector<std::string>> answers = std::make_shared<std::vector<std::string>>();
  };
  // The browser must report that it handles the decision. Draining the main loop then lets a
  // decision posted there reach answers.
  Decided decide(const std::string& address, const std::string& type) {
    Decided decided;
    decided.listener = WebPolicyDecisionListener::make([answers = decided.answers](auto decision) {
      answers->push_back(decision == WebPolicyDecisionListener::Decision::Use ? "use" : "ignore");
    });
    EXPECT_TRUE(browser->decidePolicyForMIMEType(*browser->webView(), type, URLRequest(url(address)), decided.listener));
    testsupport::drainMainLoop();
    return decided;
  }
  std::shared_ptr<platform::AlertController> alert() const {
    return std::dynamic_pointer_cast<platform::AlertController>(browser->presentedViewController());
  }

  std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
  std::shared_ptr<AppDelegate> delegate;
  std::shared_ptr<KLWebViewController> browser;
};

TEST_F(BrowserTest, TypedTextBecomesAnAddressOrASearchAsTyped) {
  struct Case {
    const char* typed;
    std::int64_t engine;
    std::optional<std::string> loaded;
  };
  const std::string longWord = "abcdefghijklmnopqrstuvwxyz!";
  const std::vector<Case> cases{
      {"https://example.com/a?b=c", 0, "https://example.com/a?b=c"},
      {"example.com", 0, "http://example.com"},
      {"www.my-site.com", 0, "http://www.my-site.com"},
      {"192.168.0.1", 0, "http://192.168.0.1"},
      {"example.com/path/", 0, "http://example.com/path/"},
      {"hello", 0, "http://first.test/search?q=hello"},
      {"two words", 0, "http://first.test/search?q=two%20words"},
      {"example.com/find?q=1", 0, "http://first.test/search?q=example.com%2Ffind%3Fq%3D1"},
      {"c++", 0, "http://first.test/search?q=c%2B%2B"},
      {"AT&T", 0, "http://first.test/search?q=AT%26T"},
      {"#1", 0, "http://first.test/search?q=%231"},
      {"\xC3\xBC", 0, "http://first.test/search?q=%C3%BC"},
      {"hello", 1, "http://second.test/?q=hello"},
      {"hello world", 5, "hello%20world"},
      {longWord.c_str(), 0, "http://first.test/search?q=abcdefghijklmnopqrstuvwxyz%21"},
  };
  for (const auto& c : cases) {
    KLSettings::sharedInstance().setSearchEngine(c.engine);
    const auto started = std::chrono::steady_clock::now();
    const auto address = browser->URLFromString(c.typed);
    // Each conversion must finish within 100 ms, the long word included.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100)) << c.typed;
    EXPECT_EQ(address ? std::optional(address->absoluteString()) : std::nullopt, c.loaded) << c.typed;
  }
}

TEST_F(BrowserTest, HostNamePatternAcceptsWhatItsWordsSay) {
  // The pattern takes these seven. It refuses a bare word, text with a space, a '?', '#' or ':',
  // and the empty string.
  for (const char* accepted : {"a.b", "www.my-site.com", "my_site|x", "a/b", ".com", "10.0.0.1", "a-b.c_d"}) {
    EXPECT_TRUE(KLWebViewController::validateHostname(accepted)) << accepted;
  }
  for (const char* refused : {"word", "a b.c", "a.b?c=d", "host:80/x", "", "a.b#c"}) {
    EXPECT_FALSE(KLWebViewController::validateHostname(refused)) << refused;
  }
}

TEST_F(BrowserTest, EveryRequestTakesTheSettingsAgentAndLosesRefererAndOrigin) {
  URLRequest request(url("http://example.com/"));
  request.setValue("page agent", "User-Agent");
  request.setValue("http://example.com/from", "Referer");
  request.setValue("http://example.com", "Origin");
  request.setValue("text/html", "Accept");
  struct Case {
    std::int64_t type;
    std::optional<std::string> custom;
    std::string sent;
  };
  auto& settings = KLSettings::sharedInstance();
  // Type 0 sends the web view's own agent. Type 4 sends the custom agent unless it holds a line
  // break, in which case the request's own agent stays. Type 7 keeps the request's agent, and type
  // 2 below sends settings.userAgent(). In every case Referer and Origin are removed, and other
  // headers such as Accept are kept.
  const std::vector<Case> cases{
      {0, std::nullopt, platform::WebView::ownUserAgent},
      {4, "Custom Agent/2", "Custom Agent/2"},
      {4, "Bad\r\nX-Injected: 1", "page agent"},
      {7, std::nullopt, "page agent"},
  };
  for (const auto& c : cases) {
    settings.setUserAgentType(c.type);
    settings.setCustomUserAgent(c.custom);
    const auto sent = KLWebViewController::requestWithHeaders(request);
    EXPECT_EQ(sent.valueForHTTPHeaderField("User-Agent"), c.sent) << c.type;
    EXPECT_FALSE(sent.valueForHTTPHeaderField("Referer"));
    EXPECT_FALSE(sent.valueForHTTPHeaderField("Origin"));
    EXPECT_EQ(sent.valueForHTTPHeaderField("Accept"), "text/html");
  }
  settings.setUserAgentType(2);
  EXPECT_EQ(KLWebViewController::requestWithHeaders(request).valueForHTTPHeaderField("User-Agent"),
            settings.userAgent());
}

TEST_F(BrowserTest, OnlyRegisteredOtherSchemesLeaveForTheDesktop) {
  auto& page = *browser->webView();
  const auto allowed = [&](const std::string& address) {
    return browser->shouldStartLoadWithRequest(page, URLRequest(url(address)), platform::WebViewNavigationType::LinkClicked);
  };
  // http and https load and become the current address. mailto is asked about, opened by the
  // opener and refused, so the page stays; unknown: is asked about but not opened, and is left to
  // the web view. file, data, javascript and blob load without asking the opener, as the asked
  // list shows, and about:blank loads too.
  EXPECT_TRUE(allowed("https://example.com/"));
  EXPECT_EQ(browser->currentURL(), "https://example.com/");
  EXPECT_FALSE(allowed("mailto:someone@example.com")) << "opened elsewhere, the page stays";
  EXPECT_EQ(opener->opened, std::vector<std::string>{"mailto:someone@example.com"});
  EXPECT_TRUE(allowed("unknown:thing")) << "nobody opens it: the web view fails it";
  for (const char* kept : {"file:///etc/passwd", "data:text/html,x", "javascript:alert(1)", "blob:http://a/b"}) {
    EXPECT_TRUE(allowed(kept)) << kept;
  }
  EXPECT_EQ(opener->asked, (std::vector<std::string>{"mailto:someone@example.com", "unknown:thing"}));
  EXPECT_TRUE(allowed("about:blank"));
  EXPECT_EQ(browser->currentURL(), "about:blank");
}

TEST_F(BrowserTest, AnEnabledFileTypeIsOfferedByExtensionOrByMIMETypeAlone) {
  struct Case {
    const char* address;
    const char* type;
    std::optional<std::string> offered;  // the question's title
  };
  // An enabled type is found by extension (case aside, query ignored), even under text/plain, or
  // by MIME type alone. The question's title is the last path part, or the host when the path is
  // empty. A .zip host is not taken as an extension, and HTML pages load. An offered type gets
  // ignore and a Cancel, Save, Continue action sheet.
  const std::vector<Case> cases{
      {"http://example.com/files/Archive.ZIP?x=1", "text/plain", "Archive.ZIP"},
      {"http://example.com/get", "application/zip", "get"},
      {"http://example.com/", "application/pdf", "example.com"},
      {"https://example.zip/", "text/html", std::nullopt},
      {"http://example.com/page.html", "text/html", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decided = decide(c.address, c.type);
    if (!c.offered) {
      EXPECT_EQ(*decided.answers, std::vector<std::string>{"use"}) << c.address;
      EXPECT_FALSE(alert()) << c.address;
      continue;
    }
    EXPECT_EQ(*decided.answers, std::vector<std::string>{"ignore"}) << c.address;
    ASSERT_TRUE(alert()) << c.address;
    EXPECT_EQ(alert()->title(), c.offered);
    EXPECT_EQ(alert()->message(), "");
    EXPECT_EQ(alert()->preferredStyle(), platform::AlertControllerStyle::ActionSheet);
    EXPECT_EQ(testsupport::alertButtonTitles(*alert()), (std::vector<std::string>{"Cancel", "Save", "Continue"}));
    // Each offer is cancelled and closed before the next case.
    ASSERT_TRUE(browsertest::tapButtonTitled(*alert()->view(), "Cancel"));
    ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return !alert(); }));
  }
}

TEST_F(BrowserTest, SaveOpensTheDownloadFormWithTheOfferedAddress) {
  (void)decide("http://example.com/files/report.pdf", "application/pdf");
  ASSERT_TRUE(alert());
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert()->view(), "Save"));
  std::shared_ptr<KLDownloadPromptViewController> form;
  // The form arrives after main-loop work, as the top of a presented navigation controller, and
  // must carry the offered address.
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] {
    const auto navigation = std::dynamic_pointer_cast<platform::NavigationController>(browser->presentedViewController());
    form = navigation ? std::dynamic_pointer_cast<KLDownloadPromptViewController>(navigation->topViewController()) : nullptr;
    return form != nullptr;
  }));
  ASSERT_TRUE(form->remoteURL());
  EXPECT_EQ(form->remoteURL()->absoluteString(), "http://example.com/files/report.pdf");
}

// A disabled type is used without a question. After Continue sets continueNavigation, the next
// response for the address is used unasked and the flag is cleared, so it covers one question.
TEST_F(BrowserTest, ADisabledTypeIsShownAndContinueShowsTheNextResponseUnasked) {
  KLSettings::sharedInstance().setDisabledTypes(std::vector<std::string>{"ZIP archive"});
  EXPECT_EQ(*decide("http://example.com/a.zip", "application/zip").answers, std::vector<std::string>{"use"});
  KLSettings::sharedInstance().setDisabledTypes(std::nullopt);

  (void)decide("http://example.com/a.zip", "application/zip");
  ASSERT_TRUE(alert());
  ASSERT_TRUE(browsertest::tapButtonTitled(*alert()->view(), "Continue"));
  ASSERT_TRUE(testsupport::runMainLoopUntil([&] { return browser->continueNavigation(); }));
  EXPECT_EQ(*decide("http://example.com/a.zip", "application/zip").answers, std::vector<std::string>{"use"});
  EXPECT_FALSE(alert());
  EXPECT_FALSE(browser->continueNavigation()) << "taken by that one question";
}

TEST_F(BrowserTest, PhoneToolbarAndPadNavigationBarShowTheToolsInOneOrder) {
  // Builds the expected order from the items' addresses: back, forward, state, bookmarks, share,
  // with a '-' for a flexible space between them when spaced. The lambdas capture browser by
  // reference, so after the swap below they read the pad controller.
  const auto expected = [&](bool spaced) {
    std::vector<std::shared_ptr<platform::BarButtonItem>> tools{browser->backwardBarItem(), browser->forwardBarItem(),
                                                                browser->stateBarItem(), browser->bookmarksBarItem(),
                                                                browser->actionBarItem()};
    std::vector<std::string> shown;
    for (const auto& tool : tools) {
      if (spaced && !shown.empty()) shown.push_back("-");
      shown.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(tool.get())));
    }
    return shown;
  };
  const auto named = [&](const std::vector<std::shared_ptr<platform::BarButtonItem>>& items) {
    std::vector<std::string> shown;
    for (const auto& item : items) {
      shown.push_back(item->systemItem() == platform::BarButtonSystemItem::FlexibleSpace
                          ? "-"
                          : std::to_string(reinterpret_cast<std::uintptr_t>(item.get())));
    }
    return shown;
  };
  // On the phone the toolbar is shown with a space between tools, and back and share start
  // disabled.
  EXPECT_EQ(named(browser->toolbarItems()), expected(true));
  EXPECT_FALSE(browser->navigationController()->isToolbarHidden());
  EXPECT_FALSE(browser->backwardBarItem()->isEnabled());
  EXPECT_FALSE(browser->actionBarItem()->isEnabled());

  // A separate controller in a 1024 by 768 pad window puts the tools in its right bar items;
  // reversed, they match the same order without spaces, and its toolbar is empty.
  platform::Device::currentDevice().setUserInterfaceIdiom(platform::UserInterfaceIdiom::Pad);
  auto pad = platform::make<KLWebViewController>(std::nullopt);
  auto navigation = platform::NavigationController::makeWithRootViewController(pad);
  auto window = platform::make<platform::Window>(platform::Rect::make(0, 0, 1024, 768));
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  std::swap(browser, pad);
  auto right = browser->navigationItem()->rightBarButtonItems();
  std::reverse(right.begin(), right.end());
  EXPECT_EQ(named(right), expected(false));
  EXPECT_TRUE(browser->toolbarItems().empty());
}

TEST_F(BrowserTest, OnAPhoneEveryToolButBackComesAfterASpaceWhateverTheMaskLeavesOut) {
  const auto named = [&] {
    std::string shown;
    for (const auto& item : browser->navigationToolItems()) {
      if (item->systemItem() == platform::BarButtonSystemItem::FlexibleSpace) shown += "- ";
      if (item == browser->backwardBarItem()) shown += "back ";
      if (item == browser->forwardBarItem()) shown += "forward ";
      if (item == browser->stateBarItem()) shown += "state ";
      if (item == browser->bookmarksBarItem()) shown += "bookmarks ";
      if (item == browser->actionBarItem()) shown += "share ";
    }
    return shown;
  };
  struct Case {
    std::uint64_t tools;
    std::uint64_t actions;
    std::string shown;
  };
  // Back, when present, never follows a space, and every other item does. Bookmarks always shows,
  // forward and state show only with their bits, and share is left out when the actions mask is 0.
  const std::vector<Case> cases{
      {KLWebViewController::allTools, KLWebViewController::allActions,
       "back - forward - state - bookmarks - share "},
      {KLWebViewController::forwardTool | KLWebViewController::stateTool, KLWebViewController::allActions,
       "- forward - state - bookmarks - share "},
      {KLWebViewController::backwardTool, 0, "back - bookmarks "},
      {0, KLWebViewController::copyLinkAction, "- bookmarks - share "},
  };
  for (const auto& c : cases) {
    browser->setSupportedWebNavigationTools(c.tools);
    browser->setSupportedWebActions(c.actions);
    EXPECT_EQ(named(), c.shown) << c.tools;
  }
}

// The field is the navigation item's title view and shows the page's title, centered. The tab
// keeps its name, Browser.
TEST_F(BrowserTest, TheAddressFieldShowsTheTitleAndTheTabKeepsItsName) {
  const auto field = browser->addressField();
  ASSERT_TRUE(field);
  EXPECT_EQ(browser->navigationItem()->titleView(), field);
  browser->webView()->setTitle("Some Page", "http://example.com/");
  EXPECT_EQ(field->text(), "Some Page");
  EXPECT_EQ(field->textAlignment(), platform::TextAlignment::Center);
  EXPECT_EQ(browser->navigationController()->tabBarItem()->title(), "Browser");
}

}  // namespace
