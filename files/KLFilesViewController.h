#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

// The Files tab's screen, one per process. So far a plain screen with its title.
class KLFilesViewController : public platform::ViewController {
 public:
  [[nodiscard]] static std::shared_ptr<KLFilesViewController> sharedInstance();

  explicit KLFilesViewController(platform::MakeKey key);
};
