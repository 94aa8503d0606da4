#pragma once

#include <memory>
#include <string>

#include "media/KLPlaylist.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/TableViewController.h"

// The tracks of one stored playlist in play order. A tap queues the whole playlist in the
// music playlist manager, plays the tapped track and presents the player; while editing the
// tracks can be moved and removed. A removed track's record and cover image go, the user's
// file stays. Every committed write to the store reloads the screen. Main thread only.
class KLPlaylistViewController : public platform::TableViewController {
 public:
  // The playlist whose uniqueKey is `playlistID`; a deleted one shows no title and no rows.
  KLPlaylistViewController(platform::MakeKey key, std::string playlistID);

  void viewDidLoad() override;
  // The lines between rows run from the left edge.
  void viewDidLayoutSubviews() override;

  void reloadData();
  void toggleEditMode();

  // Null when no playlist has the key.
  [[nodiscard]] const std::shared_ptr<KLPlaylist>& playlist() const { return playlist_; }

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  bool canMoveRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  // Removes the track: its cover image, then its entry and record in one write.
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;
  void moveRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& from,
                          const platform::IndexPath& to) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  void fetchPlaylist();
  // The table's background: the "No files" view while the playlist has no tracks.
  void updateEmptyState();
  [[nodiscard]] std::size_t trackCount() const { return playlist_ ? playlist_->files().count() : 0; }

  std::string playlistID_;
  std::shared_ptr<KLPlaylist> playlist_;
  std::shared_ptr<platform::View> tableBackground_;
  platform::Subscription notification_;
};
