#include "platform/web/WebView.h"

namespace platform {
namespace {

constexpr const char* ownUserAgent = "Vexmo/1.0 (X11; Linux x86_64) VexmoWebView/1.0";

}  // namespace

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view script) {
  if (script == "navigator.userAgent") return ownUserAgent;
  return {};
}

}  // namespace platform
