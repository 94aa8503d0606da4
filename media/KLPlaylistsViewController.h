#pragma once

#include <memory>
#include <string>
#include <vector>

#include "media/KLPlaylist.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/Geometry.h"
#include "ui/KLTableViewController.h"

class KLTrackTableViewCell;

// The Playlists tab's screen, one per process: every stored playlist in the store's own
// order, with the now-playing button. It creates playlists, deletes them (after asking) and
// opens one. It follows the store: every committed write reloads it. Main thread only.
class KLPlaylistsViewController : public KLTableViewController {
 public:
  [[nodiscard]] static std::shared_ptr<KLPlaylistsViewController> sharedInstance();

  explicit KLPlaylistsViewController(platform::MakeKey key);

  void viewDidLoad() override;
  // The lines between rows run from the left edge.
  void viewDidLayoutSubviews() override;
  // Puts the shared banner along the bottom of the tab.
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void reloadData();
  void showNewPlaylistAlert();
  [[nodiscard]] const std::vector<std::shared_ptr<KLPlaylist>>& playlists() const { return playlists_; }

  // What the playlist screens share. The "New Playlist" alert over `presenter`: "Save"
  // stores a playlist named exactly as typed, and the store's notification lists it.
  static void showNewPlaylistAlert(platform::ViewController& presenter);
  // A playlist's row: its title, "No Tracks", "1 Track", "2 Tracks"..., and the first
  // track's cover, else "PlaylistIcon".
  static void configureCell(KLTrackTableViewCell& cell, const KLPlaylist& playlist);
  // What an empty list shows: a title and a hint below it, `hintOffset` under the title's
  // top, centred in `bounds`.
  [[nodiscard]] static std::shared_ptr<platform::View> emptyStateView(platform::Rect bounds, const std::string& title,
                                                                      const std::string& hint, double hintOffset);

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  // Asks first; "Delete" removes the playlist record only, its tracks' records stay.
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  // Its line runs from the left edge.
  void willDisplayCell(platform::TableView& tableView, platform::TableViewCell& cell,
                       const platform::IndexPath& indexPath) override;
  // Opens the playlist.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  void deletePlaylist(const std::string& key);

  std::vector<std::shared_ptr<KLPlaylist>> playlists_;
  std::shared_ptr<platform::View> tableBackground_;
  platform::Subscription notification_;
};
