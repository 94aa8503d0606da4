/*
 * Shows one playlist's tracks, found again by its key whenever the screen reloads. fetchPlaylist
 * runs in the constructor and in reloadData, which pull-to-refresh and the store's change
 * notification both call; trackCount, updateEmptyState and every row callback read the playlist_
 * it leaves and its live files list. Editing writes straight to that list, and the table row is
 * removed only after the write succeeds. Selecting a row hands the current list to the shared
 * music manager and presents its player.
 */
#include "media/KLPlaylistViewController.h"

#include "files/KLFileManager.h"
#include "media/KLMusicPlaylistManager.h"
#include "media/KLPlaylistsViewController.h"
#include "media/KLTrackTableViewCell.h"
#include "media/KLWeakAction.h"
#include "platform/base/Log.h"
#include "platform/kits/ChangeLogger.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"

namespace {

// Reuse key for track cells; a dequeued cell of another type fails the cast below and a new one is
// made.
constexpr const char* cellIdentifier = "KLPlaylistFileCell";

}  // namespace

KLPlaylistViewController::KLPlaylistViewController(platform::MakeKey key, std::string playlistID)
    : TableViewController(key, platform::TableViewStyle::Plain), playlistID_(std::move(playlistID)) {
  // Fetching here lets playlist() answer before the view has loaded.
  fetchPlaylist();
}

void KLPlaylistViewController::fetchPlaylist() {
  const auto store = platform::ObjectStore::defaultStore();
  // Matches on uniqueKey; with no store the result is an empty vector, the same as no match.
  const auto found = store ? store->objects<KLPlaylist>(platform::Predicate{"uniqueKey", platform::Comparison::Equal,
                                                                            platform::Value(playlistID_)})
                           : std::vector<std::shared_ptr<KLPlaylist>>{};
  // uniqueKey is the primary key, so at most one record matches; none leaves nullptr, which
  // trackCount reads as zero rows.
  playlist_ = found.empty() ? nullptr : found.front();
}

void KLPlaylistViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  // Sets the background before the table first asks for its rows.
  updateEmptyState();
  setTitle(playlist_ ? playlist_->title() : std::nullopt);
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Edit,
      weakAction<KLPlaylistViewController>(*this, &KLPlaylistViewController::toggleEditMode)));
  tableView()->setTableFooterView(platform::make<platform::View>());
  auto refresh = platform::make<platform::RefreshControl>();
  refresh->addAction(platform::ControlEvent::ValueChanged,
                     weakAction<KLPlaylistViewController>(*this, &KLPlaylistViewController::reloadData));
  setRefreshControl(std::move(refresh));
  // The subscription is kept in notification_; without a store the screen changes only by
  // pull-to-refresh.
  if (const auto store = platform::ObjectStore::defaultStore()) {
    notification_ =
        store->addNotificationBlock(weakAction<KLPlaylistViewController>(*this, &KLPlaylistViewController::reloadData));
  }
}

void KLPlaylistViewController::viewDidLayoutSubviews() {
  TableViewController::viewDidLayoutSubviews();
  tableView()->setSeparatorInset({});
}

// Refetches first, because the playlist may have been deleted since the last fetch; then the empty
// state and rows follow the new result.
void KLPlaylistViewController::reloadData() {
  fetchPlaylist();
  updateEmptyState();
  tableView()->reloadData();
  // Stops the spinner whichever path called this, pull or notification.
  if (const auto refresh = refreshControl()) refresh->endRefreshing();
}

void KLPlaylistViewController::updateEmptyState() {
  const auto table = tableView();
  // With tracks, a plain empty view replaces any "No files" message.
  if (trackCount() > 0) {
    table->setBackgroundView(platform::make<platform::View>());
    return;
  }
  // Built once, sized to the view's bounds at the first empty state; later size changes leave it
  // as built.
  if (!tableBackground_) {
    // With hintOffset 30 the hint starts 30 points below the title's top, just under the 30-point
    // title label.
    tableBackground_ = KLPlaylistsViewController::emptyStateView(
        view()->bounds(), "No files", "You can add files by tapping\non an audio or video file\nin files tab", 30);
  }
  table->setBackgroundView(tableBackground_);
}

void KLPlaylistViewController::toggleEditMode() {
  const auto table = tableView();
  // Flips editing with animation.
  table->setEditing(!table->isEditing(), true);
  // The button is replaced, not retitled: Done while editing, Edit otherwise, both bound to this
  // same toggle.
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withSystemItem(
      table->isEditing() ? platform::BarButtonSystemItem::Done : platform::BarButtonSystemItem::Edit,
      weakAction<KLPlaylistViewController>(*this, &KLPlaylistViewController::toggleEditMode)));
}

std::size_t KLPlaylistViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                            std::size_t /*section*/) {
  return trackCount();
}

std::shared_ptr<platform::TableViewCell> KLPlaylistViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // A missing or foreign cell casts to null and is replaced by a new track cell.
  auto cell = std::dynamic_pointer_cast<KLTrackTableViewCell>(tableView.dequeueReusableCellWithIdentifier(cellIdentifier));
  if (!cell) cell = KLTrackTableViewCell::makeCell(cellIdentifier);
  // Row N is entry N of the stored list, so the rows follow the stored order.
  const auto track = playlist_->files().objectAtIndex(indexPath.row);
  cell->textLabel()->setText(KLMusicPlaylistManager::displayTitle(*track, KLMusicPlaylistManager::VideoTitle::Tag));
  // A track without an artist shows empty text.
  cell->detailTextLabel()->setText(track->audioArtist().value_or(""));
  const auto artworkPath = track->audioArtworkPath();
  // No artwork path sets no image, which also clears one left on a reused cell.
  cell->imageView()->setImage(artworkPath ? platform::imageWithContentsOfFile(*artworkPath) : nullptr);
  return cell;
}

bool KLPlaylistViewController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                     const platform::IndexPath& /*indexPath*/) {
  return true;
}

bool KLPlaylistViewController::canMoveRowAtIndexPath(platform::TableView& /*tableView*/,
                                                     const platform::IndexPath& /*indexPath*/) {
  return true;
}

void KLPlaylistViewController::commitEditingStyle(platform::TableView& tableView,
                                                  platform::TableViewCellEditingStyle editingStyle,
                                                  const platform::IndexPath& indexPath) {
  // Acts only on Delete, and only for a row still inside the current track count.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || indexPath.row >= trackCount()) return;
  const auto store = platform::ObjectStore::defaultStore();
  if (!store) return;
  auto files = playlist_->files();
  const auto track = files.objectAtIndex(indexPath.row);
  KLFileManager::sharedInstance().removeArtworkOfFile(*track);
  // The list entry and the record are changed inside one write; if it fails, the row stays in the
  // table.
  if (!store->write([&] {
        files.removeObjectAtIndex(indexPath.row);
        platform::changelogger::deleteObject(*store, *track);
      })) {
    platform::log("could not remove track %zu of the playlist %s", indexPath.row, playlistID_.c_str());
    return;
  }
  // The row fades out only after the write succeeded; the row count then reads one fewer track.
  tableView.deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Fade);
}

void KLPlaylistViewController::moveRowAtIndexPath(platform::TableView& /*tableView*/, const platform::IndexPath& from,
                                                  const platform::IndexPath& to) {
  const auto store = platform::ObjectStore::defaultStore();
  // Without a store or a playlist the move is not saved.
  if (!store || !playlist_) return;
  auto files = playlist_->files();
  // The table has already drawn the row at its new place; a committed write triggers the
  // notification reload, which redraws from the stored order.
  if (!store->write([&] { files.moveObjectAtIndex(from.row, to.row); })) {
    platform::log("could not move track %zu to %zu in the playlist %s", from.row, to.row, playlistID_.c_str());
  }
}

std::optional<double> KLPlaylistViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                        const platform::IndexPath& /*indexPath*/) {
  // Every row is 50 points tall.
  return 50;
}

void KLPlaylistViewController::didSelectRowAtIndexPath(platform::TableView& /*tableView*/,
                                                       const platform::IndexPath& indexPath) {
  if (indexPath.row >= trackCount()) return;
  const auto& manager = KLMusicPlaylistManager::sharedInstance();
  // The queue is the playlist as it is now, moved tracks included.
  manager->setFilesWithRecordList(playlist_->files().objects());
  // The queue holds the whole list in order, so the tapped row's index is also its queue index.
  manager->playTrackAtIndex(indexPath.row);
  const auto navigation = navigationController();
  // Without a navigation controller, playback still starts but no player is shown.
  if (!navigation) return;
  // The player is wrapped in a new navigation controller and presented modally with animation.
  navigation->presentViewController(platform::NavigationController::makeWithRootViewController(manager->audioPlayer()),
                                    true);
}
