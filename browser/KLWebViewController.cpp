#include "browser/KLWebViewController.h"

KLWebViewController::KLWebViewController(platform::MakeKey key, std::optional<platform::URL> url)
    : ViewController(key), url_(std::move(url)) {
  setTitle("Browser");
}
