#include "media/KLPlaylistsViewController.h"

std::shared_ptr<KLPlaylistsViewController> KLPlaylistsViewController::sharedInstance() {
  static auto* instance = new std::shared_ptr<KLPlaylistsViewController>(std::make_shared<KLPlaylistsViewController>());
  return *instance;
}

KLPlaylistsViewController::KLPlaylistsViewController() { setTitle("Playlists"); }
