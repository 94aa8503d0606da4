#include "media/KLPlaylistsViewController.h"

std::shared_ptr<KLPlaylistsViewController> KLPlaylistsViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLPlaylistsViewController>(platform::make<KLPlaylistsViewController>());
  return *instance;
}

KLPlaylistsViewController::KLPlaylistsViewController(platform::MakeKey key) : ViewController(key) { setTitle("Playlists"); }
