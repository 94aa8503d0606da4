#include "files/KLFilesViewController.h"

std::shared_ptr<KLFilesViewController> KLFilesViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLFilesViewController>(platform::make<KLFilesViewController>());
  return *instance;
}

KLFilesViewController::KLFilesViewController(platform::MakeKey key) : ViewController(key) { setTitle("Files"); }
