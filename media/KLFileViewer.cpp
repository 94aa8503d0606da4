#include "media/KLFileViewer.h"

KLFileViewer& KLFileViewer::sharedInstance() {
  static auto* instance = new KLFileViewer();
  return *instance;
}

void KLFileViewer::showAvailableViewersForFile(const std::string& /*path*/, platform::TableViewCell& /*cell*/,
                                               platform::ViewController& /*viewController*/) {}

void KLFileViewer::showAvailableViewersForGroupOfFiles(const std::vector<std::string>& /*paths*/,
                                                       platform::ViewController& /*viewController*/) {}
