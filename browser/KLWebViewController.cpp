#include "browser/KLWebViewController.h"

KLWebViewController::KLWebViewController(std::optional<platform::URL> url) : url_(std::move(url)) {
  setTitle("Browser");
}
