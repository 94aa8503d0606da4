#include "files/KLFilesViewController.h"

std::shared_ptr<KLFilesViewController> KLFilesViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLFilesViewController>(std::make_shared<KLFilesViewController>());
  return *instance;
}

KLFilesViewController::KLFilesViewController() { setTitle("Files"); }
