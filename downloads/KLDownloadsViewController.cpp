#include "downloads/KLDownloadsViewController.h"

std::shared_ptr<KLDownloadsViewController> KLDownloadsViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLDownloadsViewController>(std::make_shared<KLDownloadsViewController>());
  return *instance;
}

KLDownloadsViewController::KLDownloadsViewController() { setTitle("Downloads"); }
