/*
 * Lists every stored playlist and manages them: the + button asks for a name and stores a new
 * record, a swipe-delete asks first and then deletes by key, and a tap pushes a
 * KLPlaylistViewController for that key. playlists_ is a snapshot refilled only by reloadData,
 * which runs on load, on pull-to-refresh, on each store notification and after a delete; the row
 * count and cells read only that snapshot. The static helpers are shared with other screens; the
 * per-playlist screen builds its empty view with emptyStateView. On appearing it hands the
 * navigation view to KLHelper::configureAds, and on disappearing it stops the shared ad view's
 * automatic refresh.
 */
#include "media/KLPlaylistsViewController.h"

#include "core/KLHelper.h"
#include "media/KLPlaylistViewController.h"
#include "media/KLTrackTableViewCell.h"
#include "media/KLWeakAction.h"
#include "platform/base/Log.h"
#include "platform/base/UUID.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/kits/ChangeLogger.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageFile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TextField.h"

namespace {

// Reuse key for playlist rows, which all carry a disclosure indicator.
constexpr const char* cellIdentifier = "KLPlaylistCell";
// Opaque greys: the darker one for an empty state's title, the lighter for its hint.
constexpr platform::Color darkGray{1.0 / 3, 1.0 / 3, 1.0 / 3, 1};
constexpr platform::Color lightGray{2.0 / 3, 2.0 / 3, 2.0 / 3, 1};

// Builds one centred empty-state label; zero lines lets it wrap and keep the line breaks in the
// hints.
std::shared_ptr<platform::Label> emptyStateLabel(platform::Rect frame, const std::string& text, platform::Color color,
                                                 double fontSize) {
  auto label = platform::make<platform::Label>(frame);
  label->setText(text);
  label->setTextColor(color);
  label->setFont(platform::Font::systemFontOfSize(fontSize));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(0);
  return label;
}

}  // namespace

std::shared_ptr<KLPlaylistsViewController> KLPlaylistsViewController::sharedInstance() {
  // A heap shared_ptr that is never freed, made on the first call, so the instance outlives static
  // destruction at exit.
  static auto* instance = new std::shared_ptr<KLPlaylistsViewController>(platform::make<KLPlaylistsViewController>());
  return *instance;
}

KLPlaylistsViewController::KLPlaylistsViewController(platform::MakeKey key)
    : KLTableViewController(key, platform::TableViewStyle::Plain) {
  // Set here so the tab shows its title before the view loads; viewDidLoad sets it again.
  setTitle("Playlists");
}

void KLPlaylistsViewController::viewDidLoad() {
  KLTableViewController::viewDidLoad();
  setTitle("Playlists");
  view()->setBackgroundColor(platform::Color::white());
  const auto table = tableView();
  navigationItem()->setLeftBarButtonItem(platform::BarButtonItem::withSystemItem(
      platform::BarButtonSystemItem::Add,
      weakAction<KLPlaylistsViewController>(*this, &KLPlaylistsViewController::showNewPlaylistAlert)));
  auto refresh = platform::make<platform::RefreshControl>();
  refresh->addAction(platform::ControlEvent::ValueChanged,
                     weakAction<KLPlaylistsViewController>(*this, &KLPlaylistsViewController::reloadData));
  setRefreshControl(std::move(refresh));
  // Fills the list before subscribing, so the first screen does not wait for a store write.
  reloadData();
  if (const auto store = platform::ObjectStore::defaultStore()) {
    notification_ = store->addNotificationBlock(
        weakAction<KLPlaylistsViewController>(*this, &KLPlaylistsViewController::reloadData));
  }

  // With automatic adjustment off, the insets set below are the only ones the table gets.
  table->setContentInsetAdjustmentBehavior(platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  // Room for the shared banner at the bottom.
  const double banner =
      platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 90 : 50;
  // Top grows by the banner, bottom is replaced by it: on a phone with a top of 0 this gives 50
  // and 50, on a pad 90 and 90.
  platform::EdgeInsets inset = table->contentInset();
  inset.top += banner;
  inset.bottom = banner;
  table->setContentInset(inset);
  // The table starts at rest at its top, so the room above the first row shows.
  table->setContentOffset({0, -inset.top});
}

void KLPlaylistsViewController::viewDidLayoutSubviews() {
  KLTableViewController::viewDidLayoutSubviews();
  tableView()->setSeparatorInset({});
}

void KLPlaylistsViewController::viewDidAppear(bool animated) {
  KLTableViewController::viewDidAppear(animated);
  // Only when the screen sits in a navigation controller.
  if (const auto navigation = navigationController()) KLHelper::configureAds(navigation->view());
}

void KLPlaylistsViewController::viewWillDisappear(bool animated) {
  KLTableViewController::viewWillDisappear(animated);
  // Stops the shared ad view's automatic refresh while this tab is away.
  KLHelper::sharedInstance().adView()->stopAutomaticallyRefreshingContents();
}

void KLPlaylistsViewController::reloadData() {
  const auto store = platform::ObjectStore::defaultStore();
  // Every playlist, in the store's order; without a store the list is empty and shows "No
  // Playlists".
  playlists_ = store ? store->objects<KLPlaylist>() : std::vector<std::shared_ptr<KLPlaylist>>{};
  const auto table = tableView();
  if (playlists_.empty()) {
    // Built once with the bounds at that moment, then reused.
    if (!tableBackground_) {
      // hintOffset 15 puts the hint's top 15 points below the title's top, inside the 30-point
      // title label.
      tableBackground_ = emptyStateView(view()->bounds(), "No Playlists",
                                        "You can create a playlist \nusing the + button on top left", 15);
    }
    table->setBackgroundView(tableBackground_);
  } else {
    // A non-empty list swaps the message for a plain empty view.
    table->setBackgroundView(platform::make<platform::View>());
  }
  table->reloadData();
  // Stops the pull-to-refresh spinner whichever path called this.
  if (const auto refresh = refreshControl()) refresh->endRefreshing();
}

// The button's action presents the prompt over this screen.
void KLPlaylistsViewController::showNewPlaylistAlert() { showNewPlaylistAlert(*this); }

void KLPlaylistsViewController::showNewPlaylistAlert(platform::ViewController& presenter) {
  namespace alerts = platform::blockalerts;
  // Cancel plus one other button, "Save"; the field-setup callback does nothing and the second
  // callback returns true in every case.
  alerts::showTextInputAlert(
      presenter,
      {.title = "New Playlist",
       .message = "Enter a name for this playlist.",
       .cancelButtonTitle = "Cancel",
       .otherButtonTitles = {"Save"}},
      [](platform::TextField&) {}, [](platform::AlertController&) { return true; },
      [](platform::AlertController& alert, std::size_t buttonIndex) {
        // Only "Save", the first other button, acts, and only when the alert has a text field.
        if (buttonIndex != alerts::firstOtherButtonIndex || alert.textFields().empty()) return;
        // The new record gets a fresh UUID key; its type stays 0 and its file list empty.
        auto playlist = std::make_shared<KLPlaylist>();
        playlist->setTitle(alert.textFields().front()->text());
        playlist->setUniqueKey(platform::UUID().UUIDString());
        const auto store = platform::ObjectStore::defaultStore();
        // The add happens inside a write; with no store or a failed write the only effect is a log
        // line, and the list refreshes through the store notification, not here.
        if (!store || !store->write([&] { (void)store->add(playlist); })) {
          platform::log("could not store the new playlist");
        }
      });
}

void KLPlaylistsViewController::configureCell(KLTrackTableViewCell& cell, const KLPlaylist& playlist) {
  const auto files = playlist.files();
  const std::size_t count = files.count();
  // A null title shows as empty text.
  cell.textLabel()->setText(playlist.title().value_or(""));
  cell.detailTextLabel()->setText((count == 0 ? std::string("No") : std::to_string(count)) + " Track" +
                                  (count == 1 ? "" : "s"));
  // Only the first track's artwork counts; a missing or empty path falls back to the bundled icon.
  const auto artworkPath = count == 0 ? std::nullopt : files.objectAtIndex(0)->audioArtworkPath();
  cell.imageView()->setImage(artworkPath && !artworkPath->empty() ? platform::imageWithContentsOfFile(*artworkPath)
                                                                  : platform::Image::imageNamed("PlaylistIcon"));
}

std::shared_ptr<platform::View> KLPlaylistsViewController::emptyStateView(platform::Rect bounds,
                                                                          const std::string& title,
                                                                          const std::string& hint,
                                                                          double hintOffset) {
  // With bounds 320 by 600, titleY is 250: the title spans 250 to 280, and the 80-point hint label
  // starts at 250 plus hintOffset; both are full width.
  const double width = bounds.width();
  const double titleY = bounds.height() * 0.5 - 50;
  auto background = platform::make<platform::View>(bounds);
  background->addSubview(emptyStateLabel(platform::Rect::make(0, titleY, width, 30), title, darkGray, 20));
  background->addSubview(emptyStateLabel(platform::Rect::make(0, titleY + hintOffset, width, 80), hint, lightGray, 16));
  return background;
}

std::size_t KLPlaylistsViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                             std::size_t /*section*/) {
  // The count comes from the snapshot taken by the last reloadData.
  return playlists_.size();
}

std::shared_ptr<platform::TableViewCell> KLPlaylistsViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KLTrackTableViewCell>(tableView.dequeueReusableCellWithIdentifier(cellIdentifier));
  if (!cell) {
    cell = KLTrackTableViewCell::makeCell(cellIdentifier);
    // Set only on new cells; reused cells keep it because this identifier only ever yields these
    // rows.
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
  }
  // at() throws if the row lies past the snapshot.
  configureCell(*cell, *playlists_.at(indexPath.row));
  return cell;
}

void KLPlaylistsViewController::willDisplayCell(platform::TableView& /*tableView*/, platform::TableViewCell& cell,
                                                const platform::IndexPath& /*indexPath*/) {
  // Each cell's own separator inset is zeroed as well, so its line also starts at the left edge.
  cell.setSeparatorInset({});
}

bool KLPlaylistsViewController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                      const platform::IndexPath& /*indexPath*/) {
  return true;
}

void KLPlaylistsViewController::commitEditingStyle(platform::TableView& /*tableView*/,
                                                   platform::TableViewCellEditingStyle editingStyle,
                                                   const platform::IndexPath& indexPath) {
  // Acts only on Delete and only for a row inside the snapshot.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || indexPath.row >= playlists_.size()) return;
  // This reference is used only to build the alert; the callback keeps just the key and a weak
  // pointer to the screen.
  const auto& playlist = playlists_[indexPath.row];
  namespace alerts = platform::blockalerts;
  // The answer comes later, after other writes perhaps: the playlist is found again by key.
  alerts::showAlert(*this,
                    {.title = playlist->title(),
                     .message = "Delete playlist?",
                     .cancelButtonTitle = "Cancel",
                     .destructiveButtonTitle = "Delete"},
                    [weak = std::weak_ptr(std::static_pointer_cast<KLPlaylistsViewController>(shared_from_this())),
                     key = playlist->uniqueKey().value_or("")](platform::AlertController&, std::size_t buttonIndex) {
                      // If the screen is gone by the time the answer comes, nothing happens.
                      const auto self = weak.lock();
                      // Only the destructive "Delete" button deletes; Cancel leaves the playlist.
                      if (self && buttonIndex == alerts::destructiveButtonIndex) self->deletePlaylist(key);
                    });
}

void KLPlaylistsViewController::deletePlaylist(const std::string& key) {
  const auto store = platform::ObjectStore::defaultStore();
  if (!store) return;
  // Looked up by primary key at answer time; if it is already gone, no write happens.
  const auto playlist = store->objectForPrimaryKey<KLPlaylist>(key);
  if (playlist && !store->write([&] { platform::changelogger::deleteObject(*store, *playlist); })) {
    platform::log("could not delete the playlist %s", key.c_str());
  }
  // Reloads whether or not anything was deleted, so the snapshot drops the row without waiting for
  // the notification.
  reloadData();
}

std::optional<double> KLPlaylistsViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                         const platform::IndexPath& /*indexPath*/) {
  // Every row is 50 points tall.
  return 50;
}

void KLPlaylistsViewController::didSelectRowAtIndexPath(platform::TableView& /*tableView*/,
                                                        const platform::IndexPath& indexPath) {
  const auto navigation = navigationController();
  // Needs a navigation controller and a row still inside the snapshot.
  if (!navigation || indexPath.row >= playlists_.size()) return;
  // Passes only the key; the pushed screen fetches the playlist itself.
  navigation->pushViewController(
      platform::make<KLPlaylistViewController>(playlists_[indexPath.row]->uniqueKey().value_or("")), true);
}
