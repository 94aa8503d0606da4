/*
 * Keeps the browser page view's own back list, forward list and title, and passes main-frame MIME
 * decisions to a navigation delegate that another thread may read. setTitle grows the back list,
 * goBack moves the current page to the forward list, and goForward trims it, each before the
 * platform's own step.
 */
#include "browser/KLWebView.h"

#include "platform/runtime/ThreadRules.h"

const platform::RuntimeClass& KLWebView::classObject() {
  static const platform::RuntimeClass& registered =
      platform::ClassRegistry::shared().registerClass("KLWebView", &WebView::classObject());
  return registered;
}

std::shared_ptr<KLWebViewDelegate> KLWebView::navigationDelegate() const {
  // Locked because the web thread reads the delegate while the main thread may be setting it.
  std::lock_guard lock(delegateMutex_);
  return navigationDelegate_.lock();
}

void KLWebView::setNavigationDelegate(std::weak_ptr<KLWebViewDelegate> delegate) {
  std::lock_guard lock(delegateMutex_);
  navigationDelegate_ = std::move(delegate);
}

void KLWebView::setTitle(const std::string& title, const std::string& URLString) {
  platform::requireMainThread();
  title_.set(title);
  if (URLString.empty()) return;
  // An address that does not parse as a URL changes only the title.
  if (auto url = platform::URL::fromString(URLString)) {
    backList_.push_back(KLBackForwardListItem::itemWithURL(std::move(*url), title));
  }
}

void KLWebView::goBack() {
  platform::requireMainThread();
  if (!backList_.empty()) backList_.pop_back();
  if (const auto current = request()) {
    forwardList_.push_back(KLBackForwardListItem::itemWithURL(current->url(), title().value_or("")));
  }
  WebView::goBack();
}

void KLWebView::goForward() {
  platform::requireMainThread();
  if (!forwardList_.empty()) forwardList_.pop_back();
  WebView::goForward();
}

void KLWebView::decidePolicyForMIMEType(const std::shared_ptr<platform::InternalWebView>& internalWebView,
                                        const std::string& MIMEType, const platform::URLRequest& request,
                                        const std::shared_ptr<platform::WebFrame>& frame,
                                        const std::shared_ptr<platform::WebPolicyDecisionListener>& listener) {
  const auto delegate = frame->isMainFrame() ? navigationDelegate() : nullptr;
  // A delegate that returns true has taken the decision; false falls through to the platform.
  if (delegate && delegate->decidePolicyForMIMEType(*this, MIMEType, request, listener)) return;
  WebView::decidePolicyForMIMEType(internalWebView, MIMEType, request, frame, listener);
}
