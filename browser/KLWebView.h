#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "browser/KLBackForwardListItem.h"
#include "browser/KLWebViewDelegate.h"
#include "platform/runtime/ObservedProperty.h"
#include "platform/web/WebView.h"

// The browser's page view: the platform web view with the private events, the title, the
// request hook and the main-frame MIME policy forwarded to its navigation delegate, and
// back and forward lists of its own. The hooks are attached to its class at load time, by
// the installer of KLWebViewHooks.cpp. Main thread, except navigationDelegate(), which the
// web thread reads too.
class KLWebView : public platform::WebView {
 public:
  explicit KLWebView(platform::MakeKey key, platform::Rect frame = {}) : WebView(key, frame) {}

  // "KLWebView", under the platform's "WebView"; registered on first use.
  [[nodiscard]] static const platform::RuntimeClass& classObject();
  [[nodiscard]] const platform::RuntimeClass& runtimeClass() const override { return classObject(); }

  // Pages in the order their main-frame titles arrived; the last is the page on screen.
  [[nodiscard]] const std::vector<KLBackForwardListItem>& backList() const { return backList_; }
  // Pages left by going back, in the order they were left.
  [[nodiscard]] const std::vector<KLBackForwardListItem>& forwardList() const { return forwardList_; }

  // The last main-frame title; none before the first. Every set is told to observers.
  [[nodiscard]] std::optional<std::string> title() const { return title_.get(); }
  [[nodiscard]] platform::ObservedProperty<std::optional<std::string>>& titleProperty() { return title_; }

  // Any thread.
  [[nodiscard]] std::shared_ptr<KLWebViewDelegate> navigationDelegate() const;
  void setNavigationDelegate(std::weak_ptr<KLWebViewDelegate> delegate);

  // Stores the title; with a URL string of at least one character that forms a URL, also
  // appends the page to backList.
  void setTitle(const std::string& title, const std::string& URLString);

  void goBack() override;
  void goForward() override;

  // A main-frame response goes to the navigation delegate when it answers; everything else
  // gets the platform's own handling.
  void decidePolicyForMIMEType(const std::shared_ptr<platform::InternalWebView>& internalWebView,
                               const std::string& MIMEType, const platform::URLRequest& request,
                               const std::shared_ptr<platform::WebFrame>& frame,
                               const std::shared_ptr<platform::WebPolicyDecisionListener>& listener) override;

 private:
  std::vector<KLBackForwardListItem> backList_;
  std::vector<KLBackForwardListItem> forwardList_;
  platform::ObservedProperty<std::optional<std::string>> title_;
  mutable std::mutex delegateMutex_;
  std::weak_ptr<KLWebViewDelegate> navigationDelegate_;  // guarded by delegateMutex_
};
