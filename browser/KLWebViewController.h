#pragma once

#include <optional>

#include "platform/base/URL.h"
#include "platform/ui/ViewController.h"

// The Browser tab's screen. So far it keeps the address it was opened on; loading pages
// comes with the browser's own work.
class KLWebViewController : public platform::ViewController {
 public:
  // No URL when the start address is not a legal URL.
  KLWebViewController(platform::MakeKey key, std::optional<platform::URL> url);

  [[nodiscard]] const std::optional<platform::URL>& url() const { return url_; }

  [[nodiscard]] bool hideBarsWithGestures() const { return hideBarsWithGestures_; }
  void setHideBarsWithGestures(bool hide) { hideBarsWithGestures_ = hide; }

 private:
  std::optional<platform::URL> url_;
  bool hideBarsWithGestures_ = true;
};
