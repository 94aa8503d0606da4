#pragma once

#include <string>
#include <string_view>

#include "platform/ui/View.h"

namespace platform {

// The platform's web view. So far it knows its own user agent and answers the one script
// that asks for it; loading pages comes with the browser. Main thread, like every view.
class WebView : public View {
 public:
  using View::View;

  // The result of the script as text, or "" for a script this web view cannot run.
  [[nodiscard]] std::string stringByEvaluatingJavaScriptFromString(std::string_view script);
};

}  // namespace platform
