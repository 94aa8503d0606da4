#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Error.h"
#include "platform/base/URLRequest.h"
#include "platform/media/Bitmap.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "platform/web/WebPolicyDecisionListener.h"
#include "platform/web/WebScrollView.h"

namespace platform {

class WebView;

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

// A frame of a page, as the private methods name it: the page's main frame (one per web
// view), or a sub-frame (one per sub-frame response; the engine tells of no other sub-frame
// events). Immutable.
class WebFrame {
 public:
  explicit WebFrame(bool isMainFrame) : isMainFrame_(isMainFrame) {}
  [[nodiscard]] bool isMainFrame() const { return isMainFrame_; }

 private:
  const bool isMainFrame_;
};

// The engine's side of a web view, the first argument of the private methods. It answers
// "mainFrameURL" (a string, empty before any load) through the class registry, on the main
// thread.
class InternalWebView final : public RuntimeObject {
 public:
  explicit InternalWebView(std::weak_ptr<WebView> webView) : webView_(std::move(webView)) {}
  [[nodiscard]] std::string mainFrameURL() const;

  [[nodiscard]] static const RuntimeClass& classObject();
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return classObject(); }

 private:
  const std::weak_ptr<WebView> webView_;
};

// The web view's public delegate. Every method is optional; main thread.
class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  // Asked about every navigation, sub-frames' included (they are not told apart); false
  // refuses it. A link that would open a new window loads in this view once allowed.
  virtual bool shouldStartLoadWithRequest(WebView& /*webView*/, const URLRequest& /*request*/,
                                          WebViewNavigationType /*navigationType*/) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView& /*webView*/) {}
  virtual void webViewDidFinishLoad(WebView& /*webView*/) {}
  // Also for a stopped load (URLErrorDomain, -999). No error page is ever shown.
  virtual void didFailLoadWithError(WebView& /*webView*/, const Error& /*error*/) {}
};

// The platform's web view, over the desktop's web engine. The engine view is made at the
// first load and shows over the app's desktop window at the view's place (in a window of its
// own, of the view's size, where the process opened no desktop window); while a view in front
// covers it there, the view draws the page's picture, taken as it was covered, in its place.
// With no display a load fails at once. Besides its public delegate, it sends private methods through the class registry,
// so a subclass may take them at run time:
// - on the main thread, in this order for a load: provisional start (before the public
//   start), the MIME policy of each frame's response (the virtual method below), commit,
//   each non-empty title, finish or failure (before the public one);
// - on the web thread, for every request of its pages (main documents, sub-resources,
//   redirects), method willSendRequestSelector, whose result is the request that goes out:
//   its URL and exactly its header fields. It runs on a thread of its own that serves every
//   web view, and must never wait for the main thread; without an answer in a few seconds
//   the request is cancelled, and a cancelled main document is a failed load (-999).
// The engine never downloads: a response it cannot show is ignored, and the context menu
// offers neither downloads nor new windows. WebSocket handshakes and the engine's own
// fetches for service workers (switched off) do not pass the request hook. Web data and
// cache live under the app home. Main thread, like every view.
class WebView : public View, public RuntimeObject {
 public:
  explicit WebView(MakeKey key, Rect frame = {});
  ~WebView() override;

  // The user agent every engine view sends, unless the request hook sets another.
  static constexpr const char* ownUserAgent =
      "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/60.5 Safari/605.1.15 "
      "Vexmo/1.0";

  // The private methods' names and signatures.
  static constexpr const char* didStartProvisionalLoadSelector = "webView:didStartProvisionalLoadForFrame:";
  static constexpr const char* didCommitLoadSelector = "webView:didCommitLoadForFrame:";
  static constexpr const char* didFinishLoadSelector = "webView:didFinishLoadForFrame:";
  static constexpr const char* didFailLoadSelector = "webView:didFailLoadWithError:forFrame:";
  static constexpr const char* didReceiveTitleSelector = "webView:didReceiveTitle:forFrame:";
  static constexpr const char* willSendRequestSelector =
      "webThreadWebView:resource:willSendRequest:redirectResponse:fromDataSource:";
  using FrameEventSignature = void(const std::shared_ptr<InternalWebView>&, const std::shared_ptr<WebFrame>&);
  using FailEventSignature = void(const std::shared_ptr<InternalWebView>&, const Error&,
                                  const std::shared_ptr<WebFrame>&);
  using TitleEventSignature = void(const std::shared_ptr<InternalWebView>&, const std::string&,
                                   const std::shared_ptr<WebFrame>&);
  // The internal view, the resource's number, the request, the response that redirected it.
  using WillSendRequestSignature = URLRequest(const std::shared_ptr<InternalWebView>&, std::uint64_t,
                                              const URLRequest&, const std::optional<HTTPURLResponse>&);

  // "WebView", with the platform's own private methods: events do nothing, a request goes
  // out as it is.
  [[nodiscard]] static const RuntimeClass& classObject();
  [[nodiscard]] const RuntimeClass& runtimeClass() const override { return classObject(); }

  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }

  void loadRequest(const URLRequest& request);
  void loadHTMLString(const std::string& html, const std::optional<URL>& baseURL);
  // Stops the load under way at once, also one asked for in this very turn, which the engine
  // has not started yet: loading is over, the page shown stays, and the load's failure as
  // cancelled (-999) is told on the main queue.
  void stopLoading();
  void reload();
  virtual void goBack();
  virtual void goForward();
  [[nodiscard]] bool canGoBack() const;
  [[nodiscard]] bool canGoForward() const;
  [[nodiscard]] bool isLoading() const;
  // The scroll view of the page shown (its offset follows the page, and setting it scrolls
  // the page); made on first use, a subview filling the web view.
  [[nodiscard]] std::shared_ptr<ScrollView> scrollView();

  // The main frame's request: none before the first load.
  [[nodiscard]] std::optional<URLRequest> request() const;

  // Only "navigator.userAgent" is answered (ownUserAgent, also with no display); "" for
  // any other script.
  [[nodiscard]] std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

  // The visible page as pixels, on the main queue; none before a page shows or when the
  // engine cannot take it.
  void takeSnapshot(std::function<void(std::optional<Bitmap>)> completion);

  // The engine's side, made with the engine view (null before); any thread once made.
  [[nodiscard]] const std::shared_ptr<InternalWebView>& internalWebView() const { return internalWebView_; }

  // The MIME policy of a frame's response. The type is in lower case, without parameters.
  // The platform's own answer: use when the engine shows the type, else ignore.
  virtual void decidePolicyForMIMEType(const std::shared_ptr<InternalWebView>& internalWebView,
                                       const std::string& MIMEType, const URLRequest& request,
                                       const std::shared_ptr<WebFrame>& frame,
                                       const std::shared_ptr<WebPolicyDecisionListener>& listener);

  void layoutSubviews() override;
  // The page's picture while the engine view is covered.
  void draw(Canvas& canvas) const override;

  // The engine's side, private to the .cpp files.
  struct Engine;

 protected:
  void didMoveToWindow() override;

 private:
  friend class InternalWebView;
  friend struct Engine;

  // Makes the engine view when there is a display; false (and the load failed) when not.
  [[nodiscard]] bool ensureEngine();
  void failWithoutEngine(const std::string& failingURL);
  // Shows the engine view over the desktop window that shows this view's window, else in a
  // window of its own while the process has no desktop window.
  void placeEngineView();
  void leaveEngineViewHost();
  // The desktop window is about to show or hide the engine view.
  void engineViewWillShow(bool shows);
  void scrollPage(Point offset, std::function<void()> scrolled);

  std::weak_ptr<WebViewDelegate> delegate_;
  // Set once, on the main thread, before the web thread can find the view.
  std::shared_ptr<InternalWebView> internalWebView_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<WebScrollView> scrollView_;
  // The page as it was when the engine view was last covered; none while it shows.
  std::shared_ptr<Image> coverPicture_;
};

}  // namespace platform
