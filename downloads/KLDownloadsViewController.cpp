#include "downloads/KLDownloadsViewController.h"

std::shared_ptr<KLDownloadsViewController> KLDownloadsViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLDownloadsViewController>(platform::make<KLDownloadsViewController>());
  return *instance;
}

KLDownloadsViewController::KLDownloadsViewController(platform::MakeKey key) : ViewController(key) { setTitle("Downloads"); }
