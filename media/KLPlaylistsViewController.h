#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

// The Playlists tab's screen, one per process. So far a plain screen with its title.
class KLPlaylistsViewController : public platform::ViewController {
 public:
  [[nodiscard]] static std::shared_ptr<KLPlaylistsViewController> sharedInstance();

  explicit KLPlaylistsViewController(platform::MakeKey key);
};
