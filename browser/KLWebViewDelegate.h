#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/base/URLRequest.h"
#include "platform/net/HTTPURLResponse.h"
#include "platform/web/WebPolicyDecisionListener.h"
#include "platform/web/WebView.h"

class KLWebView;

// What a KLWebView forwards to its navigation delegate. Every method may be left out. The
// frame events come on the main thread; willSendRequest on any thread (the web thread for
// most requests) and must never wait for the main thread.
class KLWebViewDelegate {
 public:
  virtual ~KLWebViewDelegate() = default;

  // A main-frame response needs a policy: answer true and later tell the listener `use` or
  // `ignore`; false (not answered) leaves the platform's own handling to run. Main thread.
  virtual bool decidePolicyForMIMEType(KLWebView& /*webView*/, const std::string& /*MIMEType*/,
                                       const platform::URLRequest& /*request*/,
                                       const std::shared_ptr<platform::WebPolicyDecisionListener>& /*listener*/) {
    return false;
  }
  virtual void didStartProvisionalLoadForFrame(KLWebView& /*webView*/,
                                               const std::shared_ptr<platform::WebFrame>& /*frame*/) {}
  virtual void didFinishLoadForFrame(KLWebView& /*webView*/, const std::shared_ptr<platform::WebFrame>& /*frame*/) {}
  virtual void didCommitLoadForFrame(KLWebView& /*webView*/, const std::shared_ptr<platform::WebFrame>& /*frame*/) {}
  virtual void didFailLoadWithError(KLWebView& /*webView*/, const platform::Error& /*error*/,
                                    const std::shared_ptr<platform::WebFrame>& /*frame*/) {}
  // The request to send in place of `request`; none (not answered) sends it as the
  // platform would.
  virtual std::optional<platform::URLRequest> willSendRequest(
      KLWebView& /*webView*/, const platform::URLRequest& /*request*/,
      const std::optional<platform::HTTPURLResponse>& /*redirectResponse*/) {
    return std::nullopt;
  }
};
