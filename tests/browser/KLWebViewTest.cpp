/*
 * Tests the web view hook installer on a two-level fake class, then the real KLWebView's hooks,
 * title and back/forward lists. After installWebViewHooks, a frame event sent through the class
 * registry runs the class's own or inherited implementation at once. The matching delegate call
 * waits on the main queue until testsupport::drainMainLoop runs it. A request hook yields the
 * inherited implementation's request unless the delegate returns one of its own. The global
 * `calls` vector is shared by the fakes and the delegate and records the order in which they run.
 */
#include "browser/KLWebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "browser/KLWebViewHooks.h"
#include "platform/runtime/RunLoop.h"
#include "tests/support/MainLoop.h"

namespace {

using platform::ClassRegistry;
using platform::Implementation;
using platform::URLRequest;
using platform::WebFrame;
using platform::WebView;

// Appended to by FakeBase, FakeView and RecordingDelegate in the order they run. The first test
// compares it exactly, so anything appended before that test would break its expectations. It is
// cleared only partway through that test.
std::vector<std::string> calls;

// Stand-ins for the platform's web view classes: "FakeBase" answers finish and the
// request hook, "FakeView" under it has a commit of its own, and neither knows the rest.
class FakeWebView : public KLWebView {
 public:
  using KLWebView::KLWebView;
  // Function-local statics register FakeBase and FakeView once, on the first call; later calls
  // return the same FakeView. FakeBase has the finish and request selectors, and FakeView, its
  // subclass, has only commit.
  static const platform::RuntimeClass& fakeClass() {
    auto& registry = ClassRegistry::shared();
    static const auto& base = registry.registerClass(
        "FakeBase", nullptr,
        {{WebView::didFinishLoadSelector,
          Implementation::of<WebView::FrameEventSignature>([](auto&, const auto&, const auto&) { calls.push_back("base finish"); })},
         {WebView::willSendRequestSelector,
          Implementation::of<WebView::WillSendRequestSignature>(
              [](auto&, const auto&, std::uint64_t, const URLRequest& request, const auto&) {
                // The received request is copied and tagged X-From: base, so a test can tell whose
                // request came back.
                URLRequest sent = request;
                sent.setValue("base", "X-From");
                return sent;
              })}});
    // FakeView names FakeBase as its superclass, so the finish and request selectors it lacks
    // resolve through FakeBase.
    static const auto& view = registry.registerClass(
        "FakeView", &base,
        {{WebView::didCommitLoadSelector,
          Implementation::of<WebView::FrameEventSignature>([](auto&, const auto&, const auto&) { calls.push_back("own commit"); })}});
    return view;
  }
  // Instances report FakeView as their runtime class rather than KLWebView's own.
  const platform::RuntimeClass& runtimeClass() const override { return fakeClass(); }
};

// Records frame events, marking non-main frames with " sub". For requests it declines with nullopt
// until `answers` is set, and then returns its own copy tagged X-From: delegate.
class RecordingDelegate : public KLWebViewDelegate {
 public:
  void didFinishLoadForFrame(KLWebView&, const std::shared_ptr<WebFrame>& frame) override {
    calls.push_back(std::string("delegate finish") + (frame->isMainFrame() ? "" : " sub"));
  }
  void didCommitLoadForFrame(KLWebView&, const std::shared_ptr<WebFrame>&) override {
    calls.push_back("delegate commit");
  }
  std::optional<URLRequest> willSendRequest(KLWebView&, const URLRequest& request,
                                            const std::optional<platform::HTTPURLResponse>&) override {
    if (!answers) return std::nullopt;
    URLRequest sent = request;
    sent.setValue("delegate", "X-From");
    return sent;
  }
  bool answers = false;
};

// Sends the request hook for a plain request to example.com, with a null internal view, identifier
// 1 and no redirect response. It returns whatever request the hook chain produces.
URLRequest sendHook(KLWebView& view) {
  return ClassRegistry::shared().send<WebView::WillSendRequestSignature>(
      view, WebView::willSendRequestSelector, nullptr, std::uint64_t{1},
      URLRequest(*platform::URL::fromString("http://example.com/")), std::nullopt);
}

// The test calls fakeClass() first because the installer finds the class by name; without it,
// FakeView would not yet be registered.
TEST(KLWebViewHooks, InstallerSkipsMissingForwardsInheritedAndKeepsReplacedOwn) {
  auto& registry = ClassRegistry::shared();
  const auto& fake = FakeWebView::fakeClass();
  installWebViewHooks("FakeView");

  // Neither FakeView nor FakeBase defines these selectors, so the installer must not add them. The
  // resource variant of the request selector is never given a hook.
  for (const char* missing : {WebView::didStartProvisionalLoadSelector, WebView::didFailLoadSelector,
                              WebView::didReceiveTitleSelector,
                              "webView:resource:willSendRequest:redirectResponse:fromDataSource:"}) {
    EXPECT_FALSE(registry.instanceMethod(fake, missing)) << missing;
  }
  const auto view = platform::make<FakeWebView>();
  const auto delegate = std::make_shared<RecordingDelegate>();
  view->setNavigationDelegate(delegate);
  const auto frame = std::make_shared<WebFrame>(true);

  // Both sends run the class's own code synchronously: base finish comes through inheritance, own
  // commit from FakeView's table.
  registry.send<WebView::FrameEventSignature>(*view, WebView::didFinishLoadSelector, nullptr, frame);
  registry.send<WebView::FrameEventSignature>(*view, WebView::didCommitLoadSelector, nullptr, frame);
  EXPECT_EQ(calls, (std::vector<std::string>{"base finish", "own commit"})) << "the delegate waits for the main queue";
  // Draining runs the queued delegate calls in the order the events were sent.
  testsupport::drainMainLoop();
  EXPECT_EQ(calls, (std::vector<std::string>{"base finish", "own commit", "delegate finish", "delegate commit"}));

  // The superclass's implementation is looked up at each call.
  calls.clear();
  (void)registry.replaceMethod(*fake.superclass(), WebView::didFinishLoadSelector,
                               Implementation::of<WebView::FrameEventSignature>(
                                   [](auto&, const auto&, const auto&) { calls.push_back("new base finish"); }));
  // FakeBase's finish has just been replaced, and the hook now calls the new one. The superclass
  // method is therefore found at call time, not captured when the hook was installed. The frame is
  // not a main frame, so the delegate records "delegate finish sub".
  registry.send<WebView::FrameEventSignature>(*view, WebView::didFinishLoadSelector, nullptr,
                                              std::make_shared<WebFrame>(false));
  testsupport::drainMainLoop();
  EXPECT_EQ(calls, (std::vector<std::string>{"new base finish", "delegate finish sub"}));

  // The delegate returns nullopt, so the base's tagged request is what comes back.
  EXPECT_EQ(sendHook(*view).valueForHTTPHeaderField("X-From"), "base") << "a delegate that does not answer";
  // Once the delegate answers, its request replaces the base's.
  delegate->answers = true;
  EXPECT_EQ(sendHook(*view).valueForHTTPHeaderField("X-From"), "delegate");
}

// Checks that the real class carries all six hooks without installWebViewHooks being called in
// this test.
TEST(KLWebViewHooks, TheRealClassHasItsHooksBeforeMain) {
  auto& registry = ClassRegistry::shared();
  const auto& real = KLWebView::classObject();
  const auto noop = Implementation::of<WebView::FrameEventSignature>([](auto&, const auto&, const auto&) {});
  // Adding is refused only where the class's own table has the name.
  for (const char* hooked : {WebView::didFinishLoadSelector, WebView::didFailLoadSelector, WebView::didCommitLoadSelector,
                             WebView::didStartProvisionalLoadSelector, WebView::didReceiveTitleSelector,
                             WebView::willSendRequestSelector}) {
    // addMethod returning false means the name is already in KLWebView's own method table.
    EXPECT_FALSE(registry.addMethod(real, hooked, noop)) << hooked;
  }
  // The resource variant of the request selector is absent from the real class as well.
  EXPECT_FALSE(registry.instanceMethod(real, "webView:resource:willSendRequest:redirectResponse:fromDataSource:"));

  // With no delegate a request goes out as the platform sends it.
  const auto view = platform::make<KLWebView>();
  // With no delegate and no superclass tagging, the request comes back with no header fields at
  // all.
  EXPECT_EQ(sendHook(*view).allHTTPHeaderFields().fields().size(), 0u);
}

TEST(KLWebView, ListsFollowTitlesAndGoingBackAndForward) {
  const auto view = platform::make<KLWebView>();
  EXPECT_EQ(view->title(), std::nullopt) << "no title before the first";
  std::vector<std::string> seen;
  const auto observation =
      view->titleProperty().observe([&](const auto& change) { seen.push_back(change.newValue.value_or("(none)")); });

  // Each setTitle call notifies the observer, even when a reload repeats the same title.
  view->setTitle("A", "http://a.example/");
  view->setTitle("A", "http://a.example/");  // a reload
  view->setTitle("No address", "");
  EXPECT_EQ(view->title(), "No address");
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "A", "No address"}));
  // Three titles leave two back items. The second is "A" at its address, not the later title with
  // an empty address.
  ASSERT_EQ(view->backList().size(), 2u);
  EXPECT_EQ(view->backList()[1], KLBackForwardListItem::itemWithURL(*platform::URL::fromString("http://a.example/"), "A"));

  // An empty forward list stays empty.
  view->goForward();  // nothing to take away
  EXPECT_TRUE(view->forwardList().empty());
  // Going back takes one item off the back list, 2 to 1.
  view->goBack();
  EXPECT_EQ(view->backList().size(), 1u);
}

TEST(KLWebView, OnlyAMainFrameTitleIsRecorded) {
  const auto view = platform::make<KLWebView>();
  // The internal view wraps `view` and is passed as the sender of the title events.
  const auto internal = std::make_shared<platform::InternalWebView>(view);
  auto& registry = ClassRegistry::shared();
  // A subframe's title is ignored; only the main frame's "Page" is kept.
  registry.send<WebView::TitleEventSignature>(*view, WebView::didReceiveTitleSelector, internal, std::string("Inner"),
                                              std::make_shared<WebFrame>(false));
  registry.send<WebView::TitleEventSignature>(*view, WebView::didReceiveTitleSelector, internal, std::string("Page"),
                                              std::make_shared<WebFrame>(true));
  // The title is set on the main queue, so nothing changes until the loop is drained.
  EXPECT_EQ(view->title(), std::nullopt) << "recorded on the main queue";
  testsupport::drainMainLoop();
  EXPECT_EQ(view->title(), "Page");
  // A title that arrives as an event carries no address, so no back item is made.
  EXPECT_TRUE(view->backList().empty()) << "no page loaded, so no address";
}

}  // namespace
