#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/KLBookmarksController.h"
#include "browser/KLWebView.h"
#include "platform/base/URL.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/ActivityViewController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Image.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

// The Browser tab's screen: a KLWebView under a navigation bar whose middle is the address
// field, with the navigation tools in the toolbar (on a phone) or at the bar's right (on a
// pad). Typed text becomes an address or a web search; links of other schemes go to the
// desktop; a main-frame response of an enabled file type is offered for download instead
// of shown; every request leaves with the settings' user agent and without Referer or
// Origin. Made once by the start-up and kept for the process. Main thread, except
// willSendRequest() and requestWithHeaders(), which run on the web thread too.
class KLWebViewController : public platform::ViewController,
                            public platform::WebViewDelegate,
                            public KLWebViewDelegate,
                            public platform::TextFieldDelegate,
                            public KLBookmarksControllerDelegate,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public platform::ScrollViewDelegate {
 public:
  // Mask bits of supportedWebNavigationTools; every bit set means every tool.
  static constexpr std::uint64_t backwardTool = 1;
  static constexpr std::uint64_t forwardTool = 2;
  static constexpr std::uint64_t stateTool = 4;
  static constexpr std::uint64_t allTools = ~std::uint64_t{0};

  // No URL when the start address is not a legal URL: nothing is loaded then.
  KLWebViewController(platform::MakeKey key, std::optional<platform::URL> url);
  ~KLWebViewController() override;

  [[nodiscard]] const std::optional<platform::URL>& url() const { return URL_; }
  // An equal URL changes nothing; another is loaded at once when the view is loaded.
  void setURL(std::optional<platform::URL> url);

  [[nodiscard]] bool hideBarsWithGestures() const { return hideBarsWithGestures_; }
  void setHideBarsWithGestures(bool hide) { hideBarsWithGestures_ = hide; }
  [[nodiscard]] bool allowHistory() const { return allowHistory_; }
  [[nodiscard]] bool continueNavigation() const { return continueNavigation_.load(); }
  [[nodiscard]] std::uint64_t supportedWebNavigationTools() const { return supportedWebNavigationTools_; }
  void setSupportedWebNavigationTools(std::uint64_t mask) { supportedWebNavigationTools_ = mask; }
  [[nodiscard]] std::uint64_t supportedWebActions() const { return supportedWebActions_; }
  void setSupportedWebActions(std::uint64_t mask) { supportedWebActions_ = mask; }
  [[nodiscard]] const std::optional<std::string>& currentURL() const { return currentURL_; }
  // The settings' search engine, read afresh.
  [[nodiscard]] std::int64_t currentSearchService() const;

  [[nodiscard]] std::shared_ptr<KLWebView> webView();
  [[nodiscard]] std::shared_ptr<platform::TextField> addressField() const { return addressField_.lock(); }

  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> backwardBarItem();
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> forwardBarItem();
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> stateBarItem();
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> actionBarItem();
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> bookmarksBarItem();
  // In the order they stand, flexible spaces between them on a phone.
  [[nodiscard]] std::vector<std::shared_ptr<platform::BarButtonItem>> navigationToolItems();

  // The address that typed text stands for: the text when it is a full URL, "http://" and
  // the text when it looks like a host name, else a search for it with the settings' search
  // service (only the escaped text with an unknown service). None when even that forms no
  // URL.
  [[nodiscard]] std::optional<platform::URL> URLFromString(const std::string& text) const;
  // Word characters, "-", "_", "|", "." and "/", with at least one ".", "|" or "/".
  [[nodiscard]] static bool validateHostname(const std::string& text);

  // A file URL shows the file as ASCII HTML; a URL without a scheme loads nothing.
  void loadURL(const platform::URL& url);
  void goBackward();
  void goForward();

  void updateAddressFieldText();
  void updateToolbarItems();
  void updateStateBarItem();

  // The copy of `request` that goes out: the settings' user agent (unless there is none,
  // or it holds a control character: the request's own stays), no Referer, no Origin.
  // Any thread.
  [[nodiscard]] static platform::URLRequest requestWithHeaders(const platform::URLRequest& request);
  // The decision on a main-frame response, on the main queue: an enabled file type is
  // ignored and offered as "Cancel", "Save" or "Continue"; anything else is shown.
  void handleNavigationForMIME(const std::string& MIMEType, const platform::URLRequest& request,
                               const std::shared_ptr<platform::WebPolicyDecisionListener>& listener);

  // The view controller's life.
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // The web view's public delegate.
  bool shouldStartLoadWithRequest(platform::WebView& webView, const platform::URLRequest& request,
                                  platform::WebViewNavigationType navigationType) override;
  void webViewDidStartLoad(platform::WebView& webView) override;
  void webViewDidFinishLoad(platform::WebView& webView) override;
  void didFailLoadWithError(platform::WebView& webView, const platform::Error& error) override;

  // KLWebView's navigation delegate.
  bool decidePolicyForMIMEType(KLWebView& webView, const std::string& MIMEType, const platform::URLRequest& request,
                               const std::shared_ptr<platform::WebPolicyDecisionListener>& listener) override;
  void didStartProvisionalLoadForFrame(KLWebView& webView, const std::shared_ptr<platform::WebFrame>& frame) override;
  void didFinishLoadForFrame(KLWebView& webView, const std::shared_ptr<platform::WebFrame>& frame) override;
  void didFailLoadWithError(KLWebView& webView, const platform::Error& error,
                            const std::shared_ptr<platform::WebFrame>& frame) override;
  std::optional<platform::URLRequest> willSendRequest(
      KLWebView& webView, const platform::URLRequest& request,
      const std::optional<platform::HTTPURLResponse>& redirectResponse) override;

  // The address field's return.
  bool textFieldShouldReturn(platform::TextField& textField) override;

  // Bookmarks: the bookmarks item opens them on the page shown; a chosen bookmark closes
  // them and loads its address (nothing without one).
  void didTapBookmarks();
  void didSelectBookmarkedURL(KLBookmarksController& controller, const std::optional<platform::URL>& url) override;

  // History lists (KLWebViewControllerHistory.cpp): a long press on back or forward lists
  // the web view's back or forward list, modally on a phone and in a popover from the
  // pressed item on a pad; a row loads its page, and Done or a row closes the list.
  static constexpr int backwardHistoryTag = 1;
  static constexpr int forwardHistoryTag = 2;
  void setAllowHistory(bool allow) { allowHistory_ = allow; }
  // Gives the back and forward items' views, once their bar has made them, the long presses.
  void configureBarItemsGestures();
  void showBackwardHistory(platform::GestureRecognizer& recognizer);
  void showForwardHistory(platform::GestureRecognizer& recognizer);
  void presentHistoryControllerForTool(int tool, const std::shared_ptr<platform::View>& pressedView);
  void dismissHistoryController();
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  // Loads the row's page as a new navigation; a page without an address loads nothing.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

  // The share sheet (KLWebViewControllerShare.cpp). Mask bits of supportedWebActions.
  static constexpr std::uint64_t systemSharingAction = 1;
  static constexpr std::uint64_t copyLinkAction = 2;
  static constexpr std::uint64_t readingListAction = 4;
  static constexpr std::uint64_t systemBrowserAction = 8;
  static constexpr std::uint64_t secondBrowserAction = 16;
  static constexpr std::uint64_t thirdBrowserAction = 32;
  static constexpr std::uint64_t phoneBrowserAction = 64;
  static constexpr std::uint64_t allActions = ~std::uint64_t{0};
  // The share item: the sheet for the page shown, when it has an address and a title.
  void presentActivityController();
  // Nothing without both an item and a title.
  void presentActivityControllerWithItem(const std::optional<std::string>& item, const std::optional<std::string>& title,
                                         const std::shared_ptr<platform::BarButtonItem>& sender);
  [[nodiscard]] std::vector<std::shared_ptr<platform::Activity>> applicationActivitiesForItem(
      const std::string& item) const;
  [[nodiscard]] std::vector<std::string> excludedActivityTypesForItem(const std::string& item) const;
  // The status bar's network-activity indicator shows while the page loads.
  void didCommitLoadForFrame(KLWebView& webView, const std::shared_ptr<platform::WebFrame>& frame) override;

  // The navigation bar that follows the page's scrolling (KLWebViewControllerBars.cpp):
  // it slides up as the page scrolls down and back as it scrolls up, and settles fully up
  // once the scrolling stops. Its items and title fade with it.
  void viewDidAppear(bool animated) override;
  void scrollViewDidScroll(platform::ScrollView& scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
  // On the custom views of the navigation item's side items, on its title view and on the
  // navigation bar's tint.
  void updateBarButtonItems(double alpha);
  // In a 0.2-second animation.
  void animateNavBarTo(double y);
  [[nodiscard]] double previousScrollViewYOffset() const { return previousScrollViewYOffset_; }

 private:
  // Remembers the bars and, when the screen hides its bars with gestures, watches the
  // navigation bar's "hidden", "center" and "alpha".
  void configureBarHiding();
  void navigationBarDidChange(platform::View& bar, const std::string& key);

  std::weak_ptr<platform::View> toolbar_, navigationBar_, navigationBarSuperView_;
  double previousScrollViewYOffset_ = 0;
  std::vector<platform::Subscription> navigationBarObservations_;

 private:
  void configureNavigationBar();
  void configureToolBars();
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> makeImageItem(const char* imageName,
                                                                       platform::BarButtonItem::Action action);
  // A disabled item that runs `step` on this screen.
  [[nodiscard]] std::shared_ptr<platform::BarButtonItem> makeStepItem(const char* imageName,
                                                                      void (KLWebViewController::*step)());

  bool allowHistory_ = true;
  bool hideBarsWithGestures_ = true;
  // Set by "Continue" on the main thread, taken by the next main-frame policy question.
  std::atomic<bool> continueNavigation_{false};
  std::optional<platform::URL> URL_;
  std::weak_ptr<platform::TextField> addressField_;
  std::shared_ptr<KLWebView> webView_;
  std::uint64_t supportedWebNavigationTools_ = allTools;
  std::uint64_t supportedWebActions_ = allTools;
  std::shared_ptr<platform::BarButtonItem> backwardBarItem_, forwardBarItem_, stateBarItem_, actionBarItem_,
      bookmarksBarItem_;
  std::optional<std::string> currentURL_;
  bool appearedBefore_ = false;
  platform::Subscription titleObservation_;
  std::vector<platform::Subscription> editingObservations_;
  std::shared_ptr<platform::LongPressGestureRecognizer> backwardLongPress_, forwardLongPress_;
};
