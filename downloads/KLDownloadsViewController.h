#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

// The Downloads tab's screen, one per process. So far a plain screen with its title.
class KLDownloadsViewController : public platform::ViewController {
 public:
  [[nodiscard]] static std::shared_ptr<KLDownloadsViewController> sharedInstance();

  explicit KLDownloadsViewController(platform::MakeKey key);
};
