#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/KLPlaylist.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/TableViewController.h"

namespace platform {
class Button;
}

// Adds one file, or several, to a playlist the person chooses (or first creates): each file
// gets a record of its own, appended to the playlist, unless the playlist holds one for the
// same file already. Presented as the root of its own navigation controller; ends with
// Cancel or a finished add. Every committed write to the store reloads its list. Main thread
// only.
class KLAddToPlaylistViewController : public platform::TableViewController {
 public:
  // For one file, or for several, by absolute path.
  KLAddToPlaylistViewController(platform::MakeKey key, std::string filePath);
  KLAddToPlaylistViewController(platform::MakeKey key, std::vector<std::string> filesArray);

  void viewDidLoad() override;
  // The lines between rows run from the left edge.
  void viewDidLayoutSubviews() override;

  void reloadData();
  void showNewPlaylistAlert();
  void dismiss();
  enum class AddOutcome { Added, AlreadyThere, Failed };

  // Adds to the chosen playlist and reports what was refused, if anything.
  void addTrack();
  // Adds the file unless the chosen playlist holds it already; Failed (logged) when it is
  // not below the downloads folder or its record cannot be made or stored. Needs a playlist
  // chosen.
  [[nodiscard]] AddOutcome addFile(const std::string& path);

  // -1 while none is chosen.
  [[nodiscard]] std::int64_t selectedIndex() const { return selectedIndex_; }
  [[nodiscard]] const std::vector<std::shared_ptr<KLPlaylist>>& playlists() const { return playlists_; }
  // The "+ Create New Playlist" button above the rows; null until the view loads.
  [[nodiscard]] const std::shared_ptr<platform::Button>& createButton() const { return createButton_; }

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  // Chooses the row, or unchooses it when it was chosen.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

 private:
  // The "Error!" alert with `message` over `presenter`.
  static void showError(platform::ViewController& presenter, const std::string& message);
  // Dismisses the screen; then shows `message`, when there is one, over what presented it.
  void dismissReporting(std::optional<std::string> message);

  std::optional<std::string> filePath_;
  std::optional<std::vector<std::string>> filesArray_;
  std::int64_t selectedIndex_ = -1;
  std::vector<std::shared_ptr<KLPlaylist>> playlists_;
  std::shared_ptr<platform::Button> createButton_;
  platform::Subscription notification_;
};
