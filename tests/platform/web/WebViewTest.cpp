/*
 * Tests the web view on its own, then with the engine on the test's virtual X display against a
 * loopback server. RecordingWebView is a WebView subclass that registers its own runtime class
 * with implementations for the engine's private selectors. It is also its own public delegate, so
 * private events, public callbacks and the hook's answers all land in one events list, in the
 * order they came. Each test starts a load, runs the main loop until an awaited event or server
 * request shows up, and then checks the order of events and the requests the server received.
 */
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/display/DesktopWindow.h"
#include "platform/net/URLError.h"
#include "platform/net/URLSession.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/RunLoop.h"
#include "platform/storage/AppHome.h"
#include "tests/support/ConnectedDisplay.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/MainLoop.h"
#include "tests/support/Pictures.h"
#include "tests/support/VirtualDisplay.h"

namespace {

using platform::ClassRegistry;
using platform::Implementation;
using platform::InternalWebView;
using platform::URLRequest;
using platform::WebFrame;
using platform::WebPolicyDecisionListener;
using platform::WebView;
using testsupport::LoopbackServer;
using testsupport::runMainLoopUntil;

// Takes the private methods at run time, as the browser's own view does, and records them
// with the public delegate's calls, in the order they came.
class RecordingWebView : public WebView, public platform::WebViewDelegate {
 public:
  using WebView::WebView;

  // Builds the runtime class once, with WebView's class as its superclass, and maps each private
  // selector to a lambda that takes the view as Self; runtimeClass below returns it, so the
  // engine's private calls reach these lambdas.
  static const platform::RuntimeClass& classObject() {
    using Self = RecordingWebView;
    // Makes one frame-event implementation per name; calls for a frame other than the main one
    // gain " sub", so the iframe's commit is recorded as "commit sub".
    const auto frameEvent = [](const char* name) {
      return Implementation::of<FrameEventSignature, Self>(
          [name](Self& view, const auto&, const std::shared_ptr<WebFrame>& frame) {
            view.record(std::string(name) + (frame->isMainFrame() ? "" : " sub"));
          });
    };
    // A function-local static, so the class is registered only on the first call and every later
    // call returns the same class.
    static const auto& registered = ClassRegistry::shared().registerClass(
        "RecordingWebView", &WebView::classObject(),
        {{didStartProvisionalLoadSelector, frameEvent("provisional")},
         {didCommitLoadSelector, frameEvent("commit")},
         {didFinishLoadSelector, frameEvent("finish")},
         {didFailLoadSelector, Implementation::of<FailEventSignature, Self>(
                                   [](Self& view, const auto&, const platform::Error& error, const auto&) {
                                     // The stop tests expect "fail -999" here, before the public
                                     // delegate's "public fail -999".
                                     view.record("fail " + std::to_string(error.code));
                                   })},
         {didReceiveTitleSelector,
          Implementation::of<TitleEventSignature, Self>(
              [](Self& view, const std::shared_ptr<InternalWebView>& internal, const std::string& title, const auto&) {
                // Asks the internal view for its main frame's URL by selector name; substr from
                // the last '/' keeps only the final segment with its slash, so a page at
                // server.url("/there") records "title There at /there".
                const auto url = ClassRegistry::shared().send<std::string()>(*internal, "mainFrameURL");
                view.record("title " + title + " at " + url.substr(url.rfind('/')));
              })},
         {willSendRequestSelector,
          Implementation::of<WillSendRequestSignature, Self>([](Self& view, const auto&, std::uint64_t,
                                                                const URLRequest& request, const auto&) {
            // The flag turns true if any call ever runs on the main thread, and a later test
            // expects it to stay false. For /unanswered the sleep that follows outlasts the ten
            // seconds after which the engine is expected to cancel the request.
            view.hookedOnMainThread = view.hookedOnMainThread || platform::RunLoop::isMainThread();
            // A hook that never answers in time.
            if (request.url().path() == "/unanswered") std::this_thread::sleep_for(std::chrono::seconds(11));
            // Returns a changed copy: User-Agent is replaced, Referer is removed by setting it to
            // nullopt, and X-Hooked is added; the tests check for these on each request the server
            // received.
            URLRequest sent = request;
            sent.setValue("Hooked Agent", "User-Agent");
            sent.setValue(std::nullopt, "Referer");
            sent.setValue("yes", "X-Hooked");
            return sent;
          })}});
    return registered;
  }
  // Without this override the view would report WebView's class, and the private implementations
  // above would not be used.
  const platform::RuntimeClass& runtimeClass() const override { return classObject(); }

  void decidePolicyForMIMEType(const std::shared_ptr<InternalWebView>& internal, const std::string& type,
                               const URLRequest& request, const std::shared_ptr<WebFrame>& frame,
                               const std::shared_ptr<WebPolicyDecisionListener>& listener) override {
    // Records the type, then leaves the decision to WebView, so the load goes on as it would
    // without the recording.
    record("mime " + type + (frame->isMainFrame() ? "" : " sub"));
    WebView::decidePolicyForMIMEType(internal, type, request, frame, listener);
  }

  // Refuses only /refused, so that navigation is asked about but never reaches the server.
  bool shouldStartLoadWithRequest(WebView&, const URLRequest& request, platform::WebViewNavigationType) override {
    asked.push_back(request.url().path());
    return request.url().path() != "/refused";
  }
  void webViewDidStartLoad(WebView&) override { record("public start"); }
  void webViewDidFinishLoad(WebView&) override { record("public finish"); }
  void didFailLoadWithError(WebView&, const platform::Error& error) override {
    record("public fail " + std::to_string(error.code));
  }

  void record(std::string event) { events.push_back(std::move(event)); }
  bool saw(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }

  std::vector<std::string> events;
  // Paths in the order shouldStartLoadWithRequest was asked about them, refused ones included.
  std::vector<std::string> asked;
  // Atomic because the hook is written from engine threads while the test reads it on the main
  // thread.
  std::atomic<bool> hookedOnMainThread{false};
};

std::shared_ptr<RecordingWebView> makeRecordingWebView() {
  auto view = platform::make<RecordingWebView>(platform::Rect::make(0, 0, 400, 300));
  // The view is its own delegate, so public and private events interleave in one list.
  view->setDelegate(view);
  return view;
}

// Needs no display: the user agent script returns the view's own agent, which ends in "
// Vexmo/1.0", and document.title returns an empty string.
TEST(WebView, AnswersTheUserAgentScriptAndNothingElse) {
  auto webView = platform::make<WebView>();
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent"), WebView::ownUserAgent);
  EXPECT_TRUE(std::string_view(WebView::ownUserAgent).ends_with(" Vexmo/1.0"));
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "");
}

// No display is connected here. Port 1 on the loopback address is the target, the delegate hears
// nothing inside loadRequest, and then it gets only "public fail -1" on a later turn of the loop.
TEST(WebView, WithoutADisplayALoadFailsAtOnce) {
  const auto webView = makeRecordingWebView();
  webView->loadRequest(URLRequest(*platform::URL::fromString("http://127.0.0.1:1/")));
  EXPECT_TRUE(webView->events.empty()) << "told inside the call";
  ASSERT_TRUE(runMainLoopUntil([&] { return !webView->events.empty(); }));
  EXPECT_EQ(webView->events, std::vector<std::string>{"public fail -1"});
  EXPECT_FALSE(webView->request());
  EXPECT_FALSE(webView->isLoading());
}

// Each case answers a fresh listener. Nothing may be delivered inside the answer; the decision
// arrives only after the listener is released and the main loop is drained, and always on the main
// thread. In "twice" the earlier ignore wins, and a listener released without an answer delivers
// ignore.
TEST(WebPolicyDecisionListener, TheFirstAnswerWinsFromAnyThreadAndOnTheMainQueue) {
  struct Case {
    const char* name;
    std::function<void(std::shared_ptr<WebPolicyDecisionListener>&)> answer;
    std::vector<std::string> delivered;
  };
  const std::vector<Case> cases{
      {"use", [](auto& l) { l->use(); }, {"use"}},
      {"twice", [](auto& l) { l->ignore(), l->use(); }, {"ignore"}},
      {"released unanswered", [](auto& l) { l.reset(); }, {"ignore"}},
      {"by name", [](auto& l) { ClassRegistry::shared().send<void()>(*l, std::string("ign") + "ore"); }, {"ignore"}},
      {"from another thread", [](auto& l) { std::thread([&] { l->use(); }).join(); }, {"use"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> delivered;
    auto listener = WebPolicyDecisionListener::make([&](WebPolicyDecisionListener::Decision decision) {
      EXPECT_TRUE(platform::RunLoop::isMainThread());
      delivered.push_back(decision == WebPolicyDecisionListener::Decision::Use ? "use" : "ignore");
    });
    c.answer(listener);
    EXPECT_TRUE(delivered.empty()) << c.name << ": answered inside the call";
    // Releasing before draining puts the "released unanswered" case on the same path as the
    // others; for that case the pointer is already empty.
    listener.reset();
    testsupport::drainMainLoop();
    EXPECT_EQ(delivered, c.delivered) << c.name;
  }
}

// The engine on the test's own X server, against the loopback server.
class WebViewOnDisplayTest : public testing::Test {
 protected:
  // An assertion failure in SetUp ends the test before any load is tried.
  void SetUp() override {
    ASSERT_TRUE(testsupport::connectToDisplay(display));
  }

  void serve(const std::string& path, const std::string& type, const std::string& body,
             LoopbackServer::Fields more = {}) {
    // Content-Type is inserted first, ahead of any extra header fields.
    more.insert(more.begin(), {"Content-Type", type});
    server.route(path, {.headers = more, .body = body});
  }
  void load(WebView& view, const std::string& path) {
    view.loadRequest(URLRequest(*platform::URL::fromString(server.url(path))));
  }

  testsupport::VirtualDisplay display;
  LoopbackServer server;
};

// The page asks for itself, a stylesheet, an image, an iframe and a POSTed fetch, which is five
// requests, hence the wait for at least five.
TEST_F(WebViewOnDisplayTest, TellsALoadsEventsInOrderAndEveryRequestPassesTheHook) {
  serve("/", "text/html",
        "<html><head><title>Front</title><link rel=stylesheet href=/style.css></head>"
        "<body><img src=/picture.png><iframe src=/frame></iframe>"
        "<script>fetch('/data', {method: 'POST', body: 'x'});</script></body></html>");
  serve("/style.css", "text/css", "body { background: #fff }");
  serve("/frame", "text/html", "<title>Inner</title>inner");
  serve("/data", "text/plain", "ok");
  const auto webView = makeRecordingWebView();
  load(*webView, "/");

  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public finish") && webView->saw("title Front at /"); }, 30)) << testing::PrintToString(webView->events);
  ASSERT_TRUE(runMainLoopUntil([&] { return server.receivedRequests().size() >= 5; }, 10));
  const auto& events = webView->events;
  // Gives the index of an event's first occurrence, or the list's size if it never came, so a
  // missing event orders after every present one.
  const auto at = [&](const std::string& event) { return std::find(events.begin(), events.end(), event) - events.begin(); };
  EXPECT_EQ(events.front(), "provisional") << testing::PrintToString(events);
  EXPECT_EQ(events[1], "public start");
  EXPECT_LT(at("mime text/html"), at("commit"));
  EXPECT_LT(at("commit"), at("title Front at /"));
  EXPECT_LT(at("mime text/html sub"), at("finish"));
  // The public finish has to follow the private finish immediately, with no other event between
  // them.
  EXPECT_EQ(at("finish") + 1, at("public finish"));
  EXPECT_FALSE(webView->saw("title Inner at /")) << "a sub-frame's title is no page title";
  EXPECT_EQ(webView->request()->url().absoluteString(), server.url("/"));
  EXPECT_FALSE(webView->hookedOnMainThread);
  for (const auto& request : server.receivedRequests()) {
    EXPECT_EQ(request.header("User-Agent"), "Hooked Agent") << request.target;
    EXPECT_EQ(request.header("X-Hooked"), "yes") << request.target;
    EXPECT_FALSE(request.header("Referer")) << request.target;
  }
}

TEST_F(WebViewOnDisplayTest, WithoutATakerOfTheHookRequestsCarryTheViewsOwnAgent) {
  serve("/", "text/html", "<title>Plain</title>plain");
  const auto webView = platform::make<WebView>(platform::Rect::make(0, 0, 300, 200));
  load(*webView, "/");
  ASSERT_TRUE(runMainLoopUntil([&] { return !server.receivedRequests().empty(); }, 30));
  EXPECT_EQ(server.receivedRequests()[0].header("User-Agent"), WebView::ownUserAgent);
}

TEST_F(WebViewOnDisplayTest, ARefusedNavigationLoadsNothingAndAStopFailsTheLoadAsCancelled) {
  // The delayed route keeps /slow unanswered long enough for stopLoading to come while the load is
  // still running.
  serve("/slow", "text/html", "late", {});
  server.route("/slow", {.headers = {{"Content-Type", "text/html"}}, .body = "late", .delay = 5});
  const auto webView = makeRecordingWebView();
  load(*webView, "/refused");
  // Waits until the refusal has been asked about before starting the next load, so the two loads
  // do not overlap.
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->asked.size() == 1; }, 30));
  load(*webView, "/slow");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public start"); }, 30));
  webView->stopLoading();
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public fail -999"); }, 10)) << testing::PrintToString(webView->events);
  // The private failure has to come before the public one.
  EXPECT_LT(std::find(webView->events.begin(), webView->events.end(), "fail -999"),
            std::find(webView->events.begin(), webView->events.end(), "public fail -999"));
  EXPECT_FALSE(webView->saw("finish"));
  // The refused navigation never reached the server.
  for (const auto& request : server.receivedRequests()) EXPECT_NE(request.target, "/refused");
}

// The engine drops a stop that comes before its load has started, and stays loading for good.
TEST_F(WebViewOnDisplayTest, AStopInTheTurnALoadIsAskedForStopsItAtOnceAndTheNextLoadGoes) {
  serve("/first", "text/html", "<title>First</title>");
  serve("/next", "text/html", "<title>Next</title>");
  const auto webView = makeRecordingWebView();
  load(*webView, "/first");
  webView->stopLoading();
  // Stopped in the same turn as loadRequest, the view reports not loading at once, and the only
  // events are the failure pair.
  EXPECT_FALSE(webView->isLoading());
  EXPECT_FALSE(webView->request()) << "nothing shows yet";
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public fail -999"); }, 10));
  EXPECT_EQ(webView->events, (std::vector<std::string>{"fail -999", "public fail -999"}));

  load(*webView, "/next");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public finish"); }, 30)) << testing::PrintToString(webView->events);
  EXPECT_FALSE(webView->isLoading());
  EXPECT_EQ(webView->request()->url().absoluteString(), server.url("/next"));

  // Stopped before it starts, a load leaves the page that shows.
  webView->events.clear();
  load(*webView, "/first");
  webView->stopLoading();
  EXPECT_FALSE(webView->isLoading());
  // The page already showing, /next, stays the view's request.
  EXPECT_EQ(webView->request()->url().absoluteString(), server.url("/next"));
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public fail -999"); }, 10));
  load(*webView, "/next");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public finish"); }, 30)) << testing::PrintToString(webView->events);
  std::vector<std::string> targets;
  for (const auto& request : server.receivedRequests()) targets.push_back(request.target);
  // Both stopped loads of /first never reached the server; only the two loads of /next did.
  EXPECT_EQ(targets, (std::vector<std::string>{"/next", "/next"}));
}

// The hook sleeps 11 seconds for this path. The load should fail as cancelled without finishing
// and without any request sent, and the 30-second wait leaves room for this.
TEST_F(WebViewOnDisplayTest, ARequestTheHookLeavesUnansweredIsCancelledAfterTenSeconds) {
  serve("/unanswered", "text/html", "<title>Late</title>late");
  const auto webView = makeRecordingWebView();
  load(*webView, "/unanswered");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public fail -999"); }, 30)) << testing::PrintToString(webView->events);
  EXPECT_FALSE(webView->saw("finish"));
  EXPECT_TRUE(server.receivedRequests().empty()) << "never sent";
}

TEST_F(WebViewOnDisplayTest, AResponseTheEngineCannotShowIsNeverDownloaded) {
  server.route("/file.bin", {.headers = {{"Content-Type", "application/octet-stream"},
                                         {"Content-Disposition", "attachment; filename=file.bin"}},
                             .body = "binary"});
  const auto webView = makeRecordingWebView();
  load(*webView, "/file.bin");
  // Either a failure with code 102 or a finish is accepted; what matters is that the MIME decision
  // was asked and nothing was saved.
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public fail 102") || webView->saw("public finish"); }, 30))
      << testing::PrintToString(webView->events);
  EXPECT_TRUE(webView->saw("mime application/octet-stream"));
  // Give a download the engine might start time to write, then look for it.
  testsupport::drainMainLoop();
  // Walks the whole app home directory; any file whose name contains "file.bin" fails the test.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::apphome::homeDirectory())) {
    EXPECT_EQ(entry.path().filename().string().find("file.bin"), std::string::npos) << entry.path();
  }
}

TEST_F(WebViewOnDisplayTest, SnapshotShowsThePage) {
  serve("/", "text/html", "<body style='background: rgb(200, 30, 40); margin: 0'></body>");
  const auto webView = makeRecordingWebView();
  load(*webView, "/");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public finish"); }, 30));
  std::optional<platform::Bitmap> snapshot;
  bool done = false;
  // Each attempt clears done, asks for a snapshot and runs the loop up to 20 seconds for the
  // callback; it returns whether the callback came, and the snapshot itself may still be empty.
  const auto take = [&] {
    done = false;
    webView->takeSnapshot([&](std::optional<platform::Bitmap> taken) {
      snapshot = std::move(taken);
      done = true;
    });
    return runMainLoopUntil([&] { return done; }, 20);
  };
  // The page paints a few frames after it finished loading.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        // The outer loop retries until the pixel at the centre of the 400×300 view matches
        // rgb(200, 30, 40) scaled to 0–1, so 200 becomes about 0.784.
        return take() && snapshot &&
               testsupport::shows(testsupport::pixelAt(*snapshot, {200, 150}), platform::Color{200 / 255.0, 30 / 255.0, 40 / 255.0, 1});
      },
      30));
  // Saves the matching snapshot under the given name.
  testsupport::keep(*snapshot, "web-view-snapshot");
}

}  // namespace

namespace {

TEST_F(WebViewOnDisplayTest, AMoveToAnotherHostGoesThroughTheHookToo) {
  serve("/", "text/html", "<title>Here</title>");
  serve("/there", "text/html", "<title>There</title>");
  const auto webView = makeRecordingWebView();
  load(*webView, "/");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("title Here at /"); }, 30));
  webView->events.clear();
  // Reaches the same server's port through the name localhost rather than server.url, and the
  // request still has to pass the hook.
  webView->loadRequest(URLRequest(*platform::URL::fromString("http://localhost:" + std::to_string(server.port()) + "/there")));
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("title There at /there") || webView->saw("public fail -999"); }, 30))
      << testing::PrintToString(webView->events);
  // Failing the move as cancelled would mean the engine stopped it instead of loading the new
  // host.
  EXPECT_FALSE(webView->saw("public fail -999"));
  EXPECT_EQ(server.receivedRequests().back().header("X-Hooked"), "yes");
}

}  // namespace

namespace {

// The sign-in page sets two cookies: one for path / marked HttpOnly, and one limited to /other. A
// URLSession request to /file should carry only the first one.
TEST_F(WebViewOnDisplayTest, URLSessionsSendTheCookiesThePagesWereGiven) {
  server.route("/sign-in", {.headers = {{"Content-Type", "text/html"},
                                        {"Set-Cookie", "session=s3cret; Path=/; HttpOnly"},
                                        {"Set-Cookie", "elsewhere=no; Path=/other"}},
                            .body = "<title>In</title>"});
  server.route("/file", {.headers = {{"Content-Type", "application/zip"}}, .body = "PK"});
  const auto webView = makeRecordingWebView();
  load(*webView, "/sign-in");
  ASSERT_TRUE(runMainLoopUntil([&] { return webView->saw("public finish"); }, 30));

  const auto session = platform::URLSession::make();
  std::optional<std::string> cookie;
  bool done = false;
  // Retries whole requests, because the engine hands its cookies over only some time after the
  // page finished.
  ASSERT_TRUE(runMainLoopUntil(
      [&] {
        done = false;
        session
            ->dataTaskWithRequest(URLRequest(*platform::URL::fromString(server.url("/file"))),
                                  [&](auto, auto, auto) {
                                    // Hops to the main queue so that cookie and done are written
                                    // on the thread whose loop is polling them.
                                    platform::DispatchQueue::main().async([&] {
                                      cookie = server.receivedRequests().back().header("Cookie");
                                      done = true;
                                    });
                                  })
            ->resume();
        // The engine hands its cookies over a moment after the page got them.
        return runMainLoopUntil([&] { return done; }, 10) && cookie;
      },
      20));
  // The HttpOnly cookie is sent, and the /other cookie is left out because /file is outside its
  // path.
  EXPECT_EQ(cookie, "session=s3cret");
}

}  // namespace
