/*
 * Drives the browser screen: an address field in the navigation bar, a lazily made KLWebView
 * pinned to the safe area, and toolbar items that follow the page's loading state. Text typed into
 * the field goes through URLFromString, which tries a URL, then a bare host, then a search, and on
 * to loadURL; web view callbacks refresh the bar items. MIME decisions arrive through
 * decidePolicyForMIMEType and are handled on the main queue, where an enabled file type brings up
 * a Cancel, Save or Continue choice; Continue sets continueNavigation_, which lets the next
 * decision pass once. Every request passed through willSendRequest is rewritten with the settings'
 * user agent and loses its Referer and Origin headers.
 */
#include "browser/KLWebViewController.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "core/KLSettings.h"
#include "downloads/KLDownloadPromptViewController.h"
#include "files/KLFileType.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/QueryValue.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Device.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/StatusBar.h"
#include "platform/web/URLOpener.h"

namespace {

using platform::BarButtonItem;
using platform::URL;
using platform::URLRequest;

// Pads get right-side bar items and a centered alert; phones get a toolbar and an action sheet.
bool isPad() { return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad; }

// Bytes past ASCII are taken for letters, as the pattern's \w takes non-ASCII letters.
bool isWordCharacter(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// Any byte below space, or DEL, counts; a user agent holding one is not sent as a header.
bool hasControlCharacter(const std::string& text) {
  for (const unsigned char c : text) {
    if (c < ' ' || c == 127) return true;
  }
  return false;
}

}  // namespace

KLWebViewController::KLWebViewController(platform::MakeKey key, std::optional<URL> url)
    : ViewController(key), URL_(std::move(url)) {
  // Made here, on the main thread, before the web thread reads the user agent from it.
  (void)KLSettings::sharedInstance();
  // The field exists from construction, while its delegate waits for viewDidLoad.
  configureNavigationBar();
}

KLWebViewController::~KLWebViewController() = default;

void KLWebViewController::configureNavigationBar() {
  auto field = platform::make<platform::TextField>(platform::Rect::make(10, 11, 355, 25));
  field->setBorderStyle(platform::TextFieldBorderStyle::RoundedRect);
  field->setBackgroundColor(platform::Color::white());
  field->setTextAlignment(platform::TextAlignment::Center);
  field->setClearButtonMode(platform::TextFieldViewMode::WhileEditing);
  field->setReturnKeyType(platform::ReturnKeyType::Go);
  addressField_ = field;
  navigationItem()->setTitleView(field);
  for (const char* name : {platform::TextField::textDidBeginEditingNotification,
                           platform::TextField::textDidEndEditingNotification}) {
    // Both the start and the end of editing refresh the field, switching it between the page's
    // address and its title.
    editingObservations_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, field.get(), [this](const platform::Notification&) { updateAddressFieldText(); }));
  }
}

void KLWebViewController::setURL(std::optional<URL> url) {
  platform::requireMainThread();
  // The same address again does nothing, so setting it twice does not reload the page.
  if (url == URL_) return;
  // Before the view loads, the address is only kept; viewWillAppear loads it when the page has no
  // request yet.
  if (url && isViewLoaded()) loadURL(*url);
  URL_ = std::move(url);
}

// 0 selects the primary search address and 1 the secondary; see URLFromString.
std::int64_t KLWebViewController::currentSearchService() const { return KLSettings::sharedInstance().searchEngine(); }

std::shared_ptr<KLWebView> KLWebViewController::webView() {
  platform::requireMainThread();
  // Made once, on the first call, so every caller shares one page view.
  if (webView_) return webView_;
  // Sized to the view's bounds for now; viewDidLoad pins it to the safe area afterwards.
  webView_ = platform::make<KLWebView>(view()->bounds());
  // shared_from_this needs the controller to be held by a shared_ptr, so this cannot run from the
  // constructor.
  const auto self = std::static_pointer_cast<KLWebViewController>(shared_from_this());
  webView_->setDelegate(self);
  webView_->setNavigationDelegate(self);
  webView_->scrollView()->setScrollDelegate(self);
  webView_->setBackgroundColor(platform::Color::white());
  return webView_;
}

void KLWebViewController::loadView() {
  ViewController::loadView();
  view()->setBackgroundColor(platform::Color::white());
}

void KLWebViewController::viewDidLoad() {
  // Here, once the screen is shared: Return in the field goes only to its delegate.
  if (const auto field = addressField()) {
    field->setDelegate(std::static_pointer_cast<KLWebViewController>(shared_from_this()));
  }
  const auto page = webView();
  view()->addSubview(page);
  platform::LayoutConstraint::pinEdges(page, view()->safeAreaLayoutGuide());
  // Each new page title refreshes the field; the weak capture keeps the observation from holding
  // the controller.
  titleObservation_ = page->titleProperty().observe([weakSelf = weak_from_this()](const auto&) {
    if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) self->updateAddressFieldText();
  });
}

void KLWebViewController::viewWillAppear(bool /*animated*/) {
  // Toolbars are built on the first appearance only; later appearances only check whether to load.
  if (!appearedBefore_) {
    appearedBefore_ = true;
    configureToolBars();
    // Once the screen has appeared, its bars have made the items' views.
    platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
      if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) self->configureBarItemsGestures();
    });
  }
  // The kept address loads only when the page has made no request, so coming back from another
  // screen does not reload.
  if (!webView()->request() && URL_) loadURL(*URL_);
}

// Leaving the screen stops any load in progress.
void KLWebViewController::viewDidDisappear(bool /*animated*/) { webView()->stopLoading(); }

void KLWebViewController::loadURL(const URL& url) {
  platform::requireMainThread();
  if (url.isFileURL()) {
    // A file that cannot be opened reads as empty, so an empty page loads.
    std::ifstream file(url.path(), std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The base is the file's folder with a trailing slash, so relative links in the page resolve
    // against that folder.
    const auto base = URL::fromString(URL::fileURLWithPath(platform::path::deletingLastPathComponent(url.path()))
                                          .absoluteString() + "/");
    webView()->loadHTMLString(contents, base);
    return;
  }
  // An address without a scheme cannot be requested, so it is only logged.
  if (url.scheme().empty()) {
    platform::log("browser: \"%s\" names no page to load", url.absoluteString().c_str());
    return;
  }
  webView()->loadRequest(URLRequest(url));
}

void KLWebViewController::goBackward() {
  // Guarded by the page's own check, so a tap with no history does nothing.
  if (webView()->canGoBack()) webView()->goBack();
}

void KLWebViewController::goForward() {
  if (webView()->canGoForward()) webView()->goForward();
}

// True when the text has at least one '.', '|' or '/' and every other byte is a word character or
// '-': "example.com" passes, "localhost" fails for lack of a separator, and "two words" fails on
// its space.
bool KLWebViewController::validateHostname(const std::string& text) {
  bool separated = false;
  for (const unsigned char c : text) {
    if (c == '.' || c == '|' || c == '/') {
      separated = true;
    } else if (!isWordCharacter(c) && c != '-' && c != '_') {
      return false;
    }
  }
  return separated;
}

std::optional<URL> KLWebViewController::URLFromString(const std::string& text) const {
  const auto url = URL::fromString(text);
  // A URL with both a host and a scheme is used as typed.
  if (url && url->host() && !url->scheme().empty()) return url;
  if (url && validateHostname(text)) return URLFromString("http://" + text);
  std::string prefix;
  const auto& settings = KLSettings::sharedInstance();
  // Anything else is searched: with service 0, "cats" becomes the primary address followed by
  // "/search?q=" and the escaped text.
  switch (currentSearchService()) {
    case 0:
      prefix = settings.primarySearchAddress() + "/search?q=";
      break;
    case 1:
      prefix = settings.secondarySearchAddress() + "/?q=";
      break;
    // An unknown service adds no prefix, so only the escaped text is parsed.
    default:
      break;
  }
  // Returns none only when this last text does not parse.
  return URL::fromString(prefix + platform::escapedQueryValue(text));
}

void KLWebViewController::updateAddressFieldText() {
  const auto field = addressField();
  if (!field) return;
  // While editing, the field shows the full address, left aligned, or nothing before the first
  // request.
  if (field->isFirstResponder()) {
    field->setTextAlignment(platform::TextAlignment::Left);
    const auto request = webView()->request();
    field->setText(request ? request->url().absoluteString() : "");
    return;
  }
  // Otherwise it shows the page title, centered, which is empty until a title arrives.
  field->setTextAlignment(platform::TextAlignment::Center);
  field->setText(webView()->title().value_or(""));
}

bool KLWebViewController::textFieldShouldReturn(platform::TextField& textField) {
  // Other text fields keep the default Return handling.
  if (&textField != addressField().get()) return true;
  // Text that yields no URL loads nothing, but the field still closes.
  if (const auto url = URLFromString(textField.text())) loadURL(*url);
  (void)textField.resignFirstResponder();
  updateAddressFieldText();
  return false;
}

// A plain image item; no landscape image is given.
std::shared_ptr<BarButtonItem> KLWebViewController::makeImageItem(const char* imageName, BarButtonItem::Action action) {
  return BarButtonItem::withImage(platform::Image::imageNamed(imageName), nullptr, platform::BarButtonItemStyle::Plain,
                                  std::move(action));
}

std::shared_ptr<BarButtonItem> KLWebViewController::makeStepItem(const char* imageName,
                                                                void (KLWebViewController::*step)()) {
  auto item = makeImageItem(imageName, [weakSelf = weak_from_this(), step] {
    // Calls the member through the pointer on the controller, if the controller is still alive.
    if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) ((*self).*step)();
  });
  // Starts disabled; updateToolbarItems enables it from the page's state.
  item->setEnabled(false);
  return item;
}

std::shared_ptr<BarButtonItem> KLWebViewController::backwardBarItem() {
  if (!backwardBarItem_) {
    backwardBarItem_ = makeStepItem("qor_icn_toolbar_backward", &KLWebViewController::goBackward);
    backwardBarItem_->setAccessibilityLabel("Backward");
  }
  return backwardBarItem_;
}

std::shared_ptr<BarButtonItem> KLWebViewController::forwardBarItem() {
  if (!forwardBarItem_) {
    forwardBarItem_ = makeStepItem("qor_icn_toolbar_forward", &KLWebViewController::goForward);
    forwardBarItem_->setAccessibilityLabel("Forward");
  }
  return forwardBarItem_;
}

std::shared_ptr<BarButtonItem> KLWebViewController::stateBarItem() {
  if (stateBarItem_) return stateBarItem_;
  // Its picture and action follow the loading state.
  stateBarItem_ = BarButtonItem::withImage(nullptr, nullptr, platform::BarButtonItemStyle::Plain, {});
  updateStateBarItem();
  return stateBarItem_;
}

std::shared_ptr<BarButtonItem> KLWebViewController::actionBarItem() {
  if (!actionBarItem_) {
    actionBarItem_ = makeStepItem("qor_icn_toolbar_action", &KLWebViewController::presentActivityController);
    actionBarItem_->setAccessibilityLabel("Share");
  }
  return actionBarItem_;
}

std::shared_ptr<BarButtonItem> KLWebViewController::bookmarksBarItem() {
  if (bookmarksBarItem_) return bookmarksBarItem_;
  bookmarksBarItem_ = BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Bookmarks,
      [weakSelf = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) self->didTapBookmarks();
      });
  return bookmarksBarItem_;
}

void KLWebViewController::didTapBookmarks() {
  // The bookmarks screen gets the last http or about address allowed to load, plus the page's
  // title, for its header.
  auto bookmarks = platform::make<KLBookmarksController>(
      currentURL_, webView()->title(),
      std::static_pointer_cast<KLWebViewController>(shared_from_this()));
  // Wrapped in a navigation controller, so it has a bar for its Dismiss and Add buttons.
  presentViewController(platform::NavigationController::makeWithRootViewController(std::move(bookmarks)), true);
}

void KLWebViewController::didSelectBookmarkedURL(KLBookmarksController& /*controller*/,
                                                 const std::optional<platform::URL>& url) {
  // The address loads only after the bookmarks screen has gone; with no address, this just
  // dismisses.
  dismissViewControllerAnimated(true, [weakSelf = weak_from_this(), url] {
    const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock());
    if (self && url) self->loadURL(*url);
  });
}

std::vector<std::shared_ptr<BarButtonItem>> KLWebViewController::navigationToolItems() {
  // allTools turns on every navigation tool, whatever the single flags say.
  const bool all = supportedWebNavigationTools_ == allTools;
  const bool spaced = !isPad();
  // Phones spread the items with flexible spaces; pads add none.
  const auto space = spaced ? BarButtonItem::withSystemItem(platform::BarButtonSystemItem::FlexibleSpace) : nullptr;
  std::vector<std::shared_ptr<BarButtonItem>> items;
  // Every tool but back comes after a space, also when back is left out.
  const auto add = [&](std::shared_ptr<BarButtonItem> item) {
    if (space) items.push_back(space);
    items.push_back(std::move(item));
  };
  // On a phone with every tool and actions: back, space, forward, space, state, space, bookmarks,
  // space, action; a pad gets the same items without spaces.
  if (all || (supportedWebNavigationTools_ & backwardTool)) items.push_back(backwardBarItem());
  if (all || (supportedWebNavigationTools_ & forwardTool)) add(forwardBarItem());
  if (all || (supportedWebNavigationTools_ & stateTool)) add(stateBarItem());
  // Bookmarks is always present.
  add(bookmarksBarItem());
  // Share appears only when some web action is supported.
  if (supportedWebActions_ != 0) add(actionBarItem());
  return items;
}

void KLWebViewController::configureToolBars() {
  auto items = navigationToolItems();
  const auto navigation = navigationController();
  if (isPad()) {
    // The bar lays right-side items out from its edge inwards.
    std::reverse(items.begin(), items.end());
    navigationItem()->setRightBarButtonItems(std::move(items));
    configureBarHiding();
    return;
  }
  configureBarHiding();
  const bool hasItems = !items.empty();
  setToolbarItems(std::move(items), false);
  // The toolbar is shown only when there is a navigation controller, there are items to show and
  // the bar is hidden.
  if (navigation && hasItems && navigation->isToolbarHidden()) navigation->setToolbarHidden(false, false);
}

void KLWebViewController::updateToolbarItems() {
  const auto page = webView();
  // The status bar indicator follows the page's loading state.
  platform::setNetworkActivityIndicatorVisible(page->isLoading());
  backwardBarItem()->setEnabled(page->canGoBack());
  forwardBarItem()->setEnabled(page->canGoForward());
  // Sharing waits until the page has finished loading.
  actionBarItem()->setEnabled(!page->isLoading());
  updateStateBarItem();
}

void KLWebViewController::updateStateBarItem() {
  const auto item = stateBarItem();
  const bool loading = webView()->isLoading();
  // Held weakly, so the item's action never keeps the page alive.
  const std::weak_ptr<KLWebView> page = webView();
  item->setImage(platform::Image::imageNamed(loading ? "qor_icn_toolbar_stop" : "qor_icn_toolbar_reload"));
  item->setAccessibilityLabel(loading ? "Stop" : "Reload");
  // The action keeps the state it was made in: made while loading, it stops the load, otherwise it
  // reloads, until the next update replaces it.
  item->setAction([page, loading] {
    const auto view = page.lock();
    if (!view) return;
    loading ? view->stopLoading() : view->reload();
  });
  item->setEnabled(true);
}

bool KLWebViewController::shouldStartLoadWithRequest(platform::WebView& /*webView*/, const URLRequest& request,
                                                     platform::WebViewNavigationType /*navigationType*/) {
  const URL& url = request.url();
  const std::string scheme = url.scheme();
  // about, and every scheme starting with http such as https, loads in the page and becomes the
  // address offered to bookmarks.
  if (scheme == "about" || scheme.starts_with("http")) {
    currentURL_ = url.absoluteString();
    return true;
  }
  auto& opener = platform::URLOpener::shared();
  // A scheme nothing else can open is left for the page to try.
  if (!opener.canOpenURL(url)) return true;
  // Once another app takes the address, the page loads nothing; if opening fails, the page tries
  // instead.
  return !opener.openURL(url);
}

// A load starting refreshes only the state item; a load finishing or failing refreshes every item.
void KLWebViewController::webViewDidStartLoad(platform::WebView& /*webView*/) { updateStateBarItem(); }
void KLWebViewController::didCommitLoadForFrame(KLWebView& webView,
                                                const std::shared_ptr<platform::WebFrame>& /*frame*/) {
  // A commit refreshes only the network indicator.
  platform::setNetworkActivityIndicatorVisible(webView.isLoading());
}
void KLWebViewController::webViewDidFinishLoad(platform::WebView& /*webView*/) { updateToolbarItems(); }
void KLWebViewController::didFailLoadWithError(platform::WebView& /*webView*/, const platform::Error& /*error*/) {
  updateToolbarItems();
}
void KLWebViewController::didStartProvisionalLoadForFrame(KLWebView& /*webView*/,
                                                          const std::shared_ptr<platform::WebFrame>& /*frame*/) {
  updateStateBarItem();
}
void KLWebViewController::didFinishLoadForFrame(KLWebView& /*webView*/,
                                                const std::shared_ptr<platform::WebFrame>& /*frame*/) {
  updateToolbarItems();
}
void KLWebViewController::didFailLoadWithError(KLWebView& /*webView*/, const platform::Error& /*error*/,
                                               const std::shared_ptr<platform::WebFrame>& /*frame*/) {
  updateToolbarItems();
}

bool KLWebViewController::decidePolicyForMIMEType(KLWebView& /*webView*/, const std::string& MIMEType,
                                                  const URLRequest& request,
                                                  const std::shared_ptr<platform::WebPolicyDecisionListener>& listener) {
  // exchange reads and clears the flag in one step: the first response after Continue is used
  // without asking, and the next one is asked about again.
  if (continueNavigation_.exchange(false)) {
    // The listener is answered on the main queue.
    platform::DispatchQueue::main().async([listener] { listener->use(); });
    return true;
  }
  // The decision is taken on the main queue, where the alert can be shown; returning true keeps
  // KLWebView from applying its default handling in the meantime.
  platform::DispatchQueue::main().async([weakSelf = weak_from_this(), MIMEType, request, listener] {
    if (const auto self = std::static_pointer_cast<KLWebViewController>(weakSelf.lock())) {
      self->handleNavigationForMIME(MIMEType, request, listener);
    }
  });
  return true;
}

void KLWebViewController::handleNavigationForMIME(const std::string& MIMEType, const URLRequest& request,
                                                  const std::shared_ptr<platform::WebPolicyDecisionListener>& listener) {
  platform::requireMainThread();
  const URL url = request.url();
  const std::string path = url.path();
  // A site's root is titled with its host, whose last label is no file extension.
  const bool named = !path.empty() && path != "/";
  const std::string fileName = named ? url.lastPathComponent() : url.host().value_or("");
  std::string extension = named ? platform::path::pathExtension(fileName) : "";
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  const auto type = KLFileType::fileTypeForExtension(
      extension.empty() ? std::nullopt : std::optional(extension), MIMEType);
  // No known type, or a type that is turned off, lets the page show the response as usual.
  if (!type || !type->enabled()) {
    listener->use();
    return;
  }
  // Otherwise the listener is sent a message by name through the class registry before the alert
  // offers a choice.
  platform::ClassRegistry::shared().send<void()>(*listener, std::string("ign") + "ore");
  const auto alert = platform::make<platform::AlertController>(
      fileName, "", isPad() ? platform::AlertControllerStyle::Alert : platform::AlertControllerStyle::ActionSheet);
  const std::weak_ptr<KLWebViewController> weakSelf = std::static_pointer_cast<KLWebViewController>(shared_from_this());
  alert->addAction(platform::AlertAction::actionWithTitle("Cancel", platform::AlertActionStyle::Cancel, {}));
  alert->addAction(platform::AlertAction::actionWithTitle("Save", platform::AlertActionStyle::Default,
                                                          [weakSelf, url](platform::AlertAction&) {
                                                            const auto self = weakSelf.lock();
                                                            if (!self) return;
                                                            // Save hands the address to a download prompt,
                                                            // presented in its own navigation controller.
                                                            self->presentViewController(
                                                                platform::NavigationController::makeWithRootViewController(
                                                                    platform::make<KLDownloadPromptViewController>(url)),
                                                                true);
                                                          }));
  alert->addAction(platform::AlertAction::actionWithTitle("Continue", platform::AlertActionStyle::Default,
                                                          [weakSelf, url](platform::AlertAction&) {
                                                            const auto self = weakSelf.lock();
                                                            if (!self) return;
                                                            // Continue sets the flag and requests the address
                                                            // again, so its next MIME decision is used without
                                                            // the alert.
                                                            self->continueNavigation_ = true;
                                                            self->webView()->loadRequest(URLRequest(url));
                                                          }));
  presentViewController(alert, true);
}

std::optional<URLRequest> KLWebViewController::willSendRequest(KLWebView& /*webView*/, const URLRequest& request,
                                                               const std::optional<platform::HTTPURLResponse>&) {
  // Each request passed here goes out rewritten.
  return requestWithHeaders(request);
}

URLRequest KLWebViewController::requestWithHeaders(const URLRequest& request) {
  URLRequest rewritten = request;
  const auto userAgent = KLSettings::sharedInstance().userAgent();
  // The settings' user agent replaces the header only when it is set and free of control bytes;
  // otherwise the request keeps its own.
  if (userAgent && !hasControlCharacter(*userAgent)) rewritten.setValue(*userAgent, "User-Agent");
  // Referer and Origin are removed from every rewritten request.
  rewritten.setValue(std::nullopt, "Referer");
  rewritten.setValue(std::nullopt, "Origin");
  return rewritten;
}
