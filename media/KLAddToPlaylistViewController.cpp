/*
 * Lets a person pick one playlist from the default store's list, or create one first, and adds the
 * given file or files to it. Tapping a row toggles the choice, and the checkmark is redrawn by
 * reloading the table. addTrack runs addFile for each path and maps the outcomes to one message. A
 * single file that is refused keeps the screen open with an alert. A batch always dismisses, with
 * its message shown afterwards over the presenter. Writes to the store trigger reloadData, so a
 * newly created playlist appears in the list.
 */
#include "media/KLAddToPlaylistViewController.h"

#include "files/KLFileManager.h"
#include "media/KLPlaylistsViewController.h"
#include "media/KLTrackTableViewCell.h"
#include "media/KLWeakAction.h"
#include "platform/base/Log.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

namespace {

// Reuse identifier shared by dequeuing and making track cells.
constexpr const char* cellIdentifier = "KLAddFileToPlaylistCell";

}  // namespace

KLAddToPlaylistViewController::KLAddToPlaylistViewController(platform::MakeKey key, std::string filePath)
    : TableViewController(key, platform::TableViewStyle::Plain), filePath_(std::move(filePath)) {}

KLAddToPlaylistViewController::KLAddToPlaylistViewController(platform::MakeKey key,
                                                             std::vector<std::string> filesArray)
    : TableViewController(key, platform::TableViewStyle::Plain), filesArray_(std::move(filesArray)) {}

void KLAddToPlaylistViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  view()->setBackgroundColor(platform::Color::white());
  setTitle("Add to playlist");
  // The header is 60 high and the button fills it, so the whole strip is tappable.
  const platform::Rect headerFrame = platform::Rect::make(0, 0, view()->bounds().width(), 60);
  auto header = platform::make<platform::View>(headerFrame);
  createButton_ = platform::make<platform::Button>(headerFrame);
  createButton_->setTitle("+ Create New Playlist", platform::ControlState::Normal);
  createButton_->titleLabel()->setFont(platform::Font::systemFontOfSize(20));
  createButton_->titleLabel()->setFontRuns({platform::FontRun{1, platform::Font::boldSystemFontOfSize(34)}});
  createButton_->addAction(platform::ControlEvent::TouchUpInside,
                           weakAction<KLAddToPlaylistViewController>(*this, &KLAddToPlaylistViewController::showNewPlaylistAlert));
  header->addSubview(createButton_);
  tableView()->setTableHeaderView(header);
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withTitle(
      "Cancel", platform::BarButtonItemStyle::Done,
      weakAction<KLAddToPlaylistViewController>(*this, &KLAddToPlaylistViewController::dismiss)));
  // Filled once now, because the store notification only fires on later writes.
  reloadData();
  // Without a default store there is no subscription and the list stays empty.
  if (const auto store = platform::ObjectStore::defaultStore()) {
    notification_ = store->addNotificationBlock(
        weakAction<KLAddToPlaylistViewController>(*this, &KLAddToPlaylistViewController::reloadData));
  }
  navigationItem()->setRightBarButtonItem(platform::BarButtonItem::withTitle(
      "Add Track", platform::BarButtonItemStyle::Done,
      weakAction<KLAddToPlaylistViewController>(*this, &KLAddToPlaylistViewController::addTrack)));
}

void KLAddToPlaylistViewController::viewDidLayoutSubviews() {
  TableViewController::viewDidLayoutSubviews();
  tableView()->setSeparatorInset({});
}

void KLAddToPlaylistViewController::reloadData() {
  const auto store = platform::ObjectStore::defaultStore();
  // selectedIndex_ is kept across reloads, so it can point past a shorter list; addTrack checks
  // the range first.
  playlists_ = store ? store->objects<KLPlaylist>() : std::vector<std::shared_ptr<KLPlaylist>>{};
  tableView()->reloadData();
}

void KLAddToPlaylistViewController::showNewPlaylistAlert() { KLPlaylistsViewController::showNewPlaylistAlert(*this); }

void KLAddToPlaylistViewController::dismiss() { dismissViewControllerAnimated(true); }

void KLAddToPlaylistViewController::showError(platform::ViewController& presenter, const std::string& message) {
  auto alert = platform::make<platform::AlertController>("Error!", message, platform::AlertControllerStyle::Alert);
  alert->addAction(platform::AlertAction::actionWithTitle("Ok", platform::AlertActionStyle::Cancel, {}));
  presenter.presentViewController(alert, true);
}

void KLAddToPlaylistViewController::dismissReporting(std::optional<std::string> message) {
  // Taken before dismissing, so the alert still has a screen to appear over after this one is
  // gone.
  const auto presenter = presentingViewController();
  dismissViewControllerAnimated(true, [presenter, message = std::move(message)] {
    if (presenter && message) showError(*presenter, *message);
  });
}

void KLAddToPlaylistViewController::addTrack() {
  // Covers both no choice (-1) and a choice left past the end of a list that has shrunk.
  if (selectedIndex_ < 0 || static_cast<std::size_t>(selectedIndex_) >= playlists_.size()) {
    showError(*this, "No playlist selected, please select one first");
    return;
  }
  // With one file, a refusal keeps the screen open so another playlist can be chosen.
  if (filePath_) {
    const AddOutcome outcome = addFile(*filePath_);
    if (outcome == AddOutcome::Added) {
      dismissReporting(std::nullopt);
      return;
    }
    showError(*this, outcome == AddOutcome::AlreadyThere ? "This file already exists in this playlist"
                                                         : "This file could not be added to this playlist");
    return;
  }
  // One of the two optionals is always set by the constructors, and this branch is reached only
  // when filePath_ is empty.
  const auto& paths = filesArray_.value();
  std::size_t refused = 0;
  std::size_t failed = 0;
  for (const auto& path : paths) {
    const AddOutcome outcome = addFile(path);
    // The comparison adds 1 or 0; for example 3 paths with one already present give refused 1,
    // failed 0, and the "Some ... already exist" message.
    refused += outcome == AddOutcome::AlreadyThere;
    failed += outcome == AddOutcome::Failed;
  }
  // A file that could not be added is never reported as one that was there already.
  if (failed > 0) {
    dismissReporting(failed == paths.size() ? "Selected files could not be added to playlist"
                                            : "Some of the selected files could not be added to playlist");
  } else if (refused == paths.size()) {
    dismissReporting("Selected files already exist in playlist");
  } else if (refused > 0) {
    dismissReporting("Some of the selected files were not added to playlist because they already exist");
  } else {
    dismissReporting(std::nullopt);
  }
}

KLAddToPlaylistViewController::AddOutcome KLAddToPlaylistViewController::addFile(const std::string& path) {
  // at() relies on addTrack having checked selectedIndex_.
  const auto& playlist = playlists_.at(static_cast<std::size_t>(selectedIndex_));
  const auto relativePath = KLFileManager::relativePathOfFile(path);
  if (!relativePath) {
    platform::log("cannot add %s to a playlist: it is not in the downloads folder", path.c_str());
    return AddOutcome::Failed;
  }
  auto files = playlist->files();
  // A duplicate is found by the relative path, so the same file reached through another absolute
  // path still counts as present.
  if (!files.objects(platform::Predicate{"relativePath", platform::Comparison::Equal, platform::Value(*relativePath)})
           .empty()) {
    return AddOutcome::AlreadyThere;
  }
  // The record is made only after the duplicate check, so refused files create none.
  const auto record = KLFileManager::sharedInstance().createFileAtPath(path);
  const auto store = platform::ObjectStore::defaultStore();
  // A failed or uncommitted write counts as Failed, like a missing record or store.
  if (!record || !store || !store->write([&] { files.addObject(record); })) {
    platform::log("could not add %s to the playlist", path.c_str());
    return AddOutcome::Failed;
  }
  return AddOutcome::Added;
}

std::size_t KLAddToPlaylistViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                                 std::size_t /*section*/) {
  return playlists_.size();
}

std::shared_ptr<platform::TableViewCell> KLAddToPlaylistViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KLTrackTableViewCell>(tableView.dequeueReusableCellWithIdentifier(cellIdentifier));
  // A new cell is made when none can be reused.
  if (!cell) cell = KLTrackTableViewCell::makeCell(cellIdentifier);
  KLPlaylistsViewController::configureCell(*cell, *playlists_.at(indexPath.row));
  // Only the chosen row carries the checkmark.
  cell->setAccessoryType(static_cast<std::int64_t>(indexPath.row) == selectedIndex_
                             ? platform::TableViewCellAccessoryType::Checkmark
                             : platform::TableViewCellAccessoryType::None);
  return cell;
}

std::optional<double> KLAddToPlaylistViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                            const platform::IndexPath& /*indexPath*/) {
  return 50;
}

void KLAddToPlaylistViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                            const platform::IndexPath& indexPath) {
  const auto row = static_cast<std::int64_t>(indexPath.row);
  // Tapping the chosen row again clears it to -1; tapping another row moves the choice there. For
  // example, choice 2, tap 2 gives -1, then tap 0 gives 0.
  selectedIndex_ = row == selectedIndex_ ? -1 : row;
  // The whole table reloads so the old row loses its checkmark as well.
  tableView.reloadData();
}
