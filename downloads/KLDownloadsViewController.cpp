/*
 * Keeps the list of downloads that are not complete. Its rows are the stored KLFile records whose
 * status is not 0, and each row's transfer is a BZBlobDownload from one manager, held in
 * downloaders_ under the record's unique key. reloadDownloads rebuilds downloads_ from the store
 * and starts a transfer for any record that lacks one. The engine's progress and end reports find
 * the row by that key and update its cell, and a finished transfer retires its record and drops
 * its row. Deleting a row cancels its transfer and retires its record. retiredKeys_ keeps those
 * keys out of reloads until the store stops returning them. The single instance is built by
 * sharedInstance, which runs initializeTable before handing it out.
 */
#include "downloads/KLDownloadsViewController.h"

#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/KLHelper.h"
#include "core/KLSettings.h"
#include "downloads/BZBlobDownloadManager.h"
#include "downloads/KLDownloadPromptViewController.h"
#include "files/KLFile.h"
#include "files/KLFileManager.h"
#include "files/KLFilesViewController.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/kits/AdBannerView.h"
#include "platform/kits/BlockAlerts.h"
#include "platform/kits/StripedProgressBar.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/FileManager.h"
#include "platform/store/ObjectStore.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TabBarItem.h"

namespace {

namespace blockalerts = platform::blockalerts;
namespace path = platform::path;

// Each row's height, the 75 points the cell's layout uses.
constexpr double kRowHeight = 75;
// Seconds to wait after an orientation change before the empty-list background is laid out again.
constexpr double kOrientationSettleDelay = 0.2;
// 99:59:59, the longest time the clock text holds.
constexpr double kLongestClockTime = 99 * 3600 + 59 * 60 + 59;
// Past this a double no longer converts to a 64-bit count.
constexpr double kLargestCount = 9.2e18;
// Shown whenever the remaining time cannot be written as a clock.
constexpr const char* kUnknownTime = "--:--:--";

constexpr const char* kHelpText =
    "You can download files from\nany website using the web browser\nor add a URL manually.\n\n"
    "Downloading video, audio \nor other media is not supported.";

// The folder `relativeFolder` below the downloads folder, as a path without links: the
// downloads folder itself may be a link (a person's way to put their downloads on another
// disk), which is followed; below it, the folder must exist and be reached without a link,
// "." or "..", so that it cannot lead outside. None when it is not such a folder.
std::optional<std::string> folderInsideDownloads(const std::string& relativeFolder) {
  std::error_code failure;
  // canonical follows any links in the downloads folder's own path, and it fails if that folder
  // does not exist.
  const std::string root = std::filesystem::canonical(KLHelper::downloadsDirectory(), failure).string();
  if (failure) return std::nullopt;
  // For example, a root of "/data/Downloads" and "Music" give "/data/Downloads/Music". If Music is
  // a link or is missing, canonical differs or fails, and the result is none.
  const std::string folder = path::appendingPathComponent(root, relativeFolder);
  // Equal only when no component below the root is a link, "." or "..".
  if (std::filesystem::canonical(folder, failure).string() != folder || failure) return std::nullopt;
  return folder;
}

// The folder of a record's file, relative to the downloads folder ("" for the folder itself).
std::string relativeFolderOf(const KLFile& record) {
  // "Music/a.zip" gives "Music", and a bare "a.zip" gives "".
  return path::deletingLastPathComponent(record.relativePath().value_or(""));
}

// The stored records of downloads that have not completed, in storage order.
std::vector<std::shared_ptr<KLFile>> pendingRecords() {
  // Without a store the list is empty, so nothing shows or starts.
  const auto store = platform::ObjectStore::defaultStore();
  if (!store) return {};
  // Records with status 0 are left out, and every other status counts as pending.
  return store->objects<KLFile>(
      platform::Predicate{"status", platform::Comparison::NotEqual, platform::Value(std::int64_t{0})});
}

// Removes the file a download stored; never a folder, nor anything outside the downloads
// folder.
void removeStoredFile(const platform::URL& location) {
  std::error_code failure;
  // symlink_status does not follow a link. A link, even one to a regular file, is left in place,
  // and so are folders and paths that do not exist. A status that fails also counts as not
  // regular.
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(location.path(), failure))) return;
  (void)KLFileManager::sharedInstance().removeFile(location.path());
}

// The tag lets setupBackground find the label again to lay it out. Zero lines lets the text wrap
// onto as many lines as it needs.
std::shared_ptr<platform::Label> makeBackgroundLabel(int tag, const std::string& text, platform::Color color,
                                                     double fontSize) {
  auto label = platform::make<platform::Label>();
  label->setTag(tag);
  label->setText(text);
  label->setTextColor(color);
  label->setFont(platform::Font::systemFontOfSize(fontSize));
  label->setTextAlignment(platform::TextAlignment::Center);
  label->setNumberOfLines(0);
  return label;
}

double bannerHeight() {
  // 90 points on the pad idiom, 50 on any other.
  return platform::Device::currentDevice().userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad ? 90 : 50;
}

}  // namespace

std::shared_ptr<KLDownloadsViewController> KLDownloadsViewController::sharedInstance() {
  // The heap-held shared_ptr is never destroyed, so the list lives until the process exits, and
  // the lambda runs only on the first call. initializeTable cannot run in the constructor because
  // it uses weak_from_this and shared_from_this, which need an owning shared_ptr.
  static auto* instance = new std::shared_ptr<KLDownloadsViewController>([] {
    auto list = platform::make<KLDownloadsViewController>();
    list->initializeTable();
    return list;
  }());
  return *instance;
}

KLDownloadsViewController::KLDownloadsViewController(platform::MakeKey key)
    : TableViewController(key, platform::TableViewStyle::Plain) {}

void KLDownloadsViewController::initializeTable() {
  // The manager must exist before reloadDownloads below, whose addDownloadIfNeeded asks it for
  // transfers.
  manager_ = BZBlobDownloadManager::make();
  manager_->setStartImmediatly(true);
  navigationItem()->setRightBarButtonItem(
      platform::BarButtonItem::withSystemItem(platform::BarButtonSystemItem::Add, [weakSelf = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<KLDownloadsViewController>(weakSelf.lock())) {
          self->presentDownloadForm();
        }
      }));
  setTitle("Downloads");
  // This runs before reloadDownloads starts transfers into the same folders.
  removeWhatInterruptedStoresLeft();
  reloadDownloads();
  auto refresh = platform::make<platform::RefreshControl>();
  // Pulling to refresh rebuilds the list, and reloadDownloads ends the refreshing.
  refresh->addAction(platform::ControlEvent::ValueChanged, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<KLDownloadsViewController>(weakSelf.lock())) {
      self->reloadDownloads();
    }
  });
  setRefreshControl(std::move(refresh));
  tableView()->setTableFooterView(platform::make<platform::View>());
}

void KLDownloadsViewController::presentDownloadForm() {
  // Each Add tap makes a new form with no address.
  auto form = platform::make<KLDownloadPromptViewController>(std::nullopt);
  presentViewController(platform::NavigationController::makeWithRootViewController(form), true);
}

void KLDownloadsViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  auto& device = platform::Device::currentDevice();
  // Orientation notifications have to be generated for the observer below to get any. The
  // observation is kept in orientationObservation_ and holds the list only weakly.
  device.beginGeneratingDeviceOrientationNotifications();
  orientationObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::Device::orientationDidChangeNotification, &device,
      [weakSelf = weak_from_this()](const platform::Notification&) {
        platform::log("Orientation Changed");
        // The view has its new size once the rotation's layout has run.
        platform::DispatchQueue::main().after(kOrientationSettleDelay, [weakSelf] {
          if (const auto self = std::static_pointer_cast<KLDownloadsViewController>(weakSelf.lock())) {
            self->setupBackground();
          }
        });
      });
  const auto table = tableView();
  table->setContentInsetAdjustmentBehavior(platform::ScrollViewContentInsetAdjustmentBehavior::Never);
  // Room for the shared banner at the bottom.
  const double banner = bannerHeight();
  // On a phone, a top inset of 0 becomes 50 and the bottom becomes 50, so the table starts at
  // offset (0, -50). The bottom is replaced rather than added to.
  platform::EdgeInsets inset = table->contentInset();
  inset.top += banner;
  inset.bottom = banner;
  table->setContentInset(inset);
  // The table starts at rest at its top, so the room above the first row shows.
  table->setContentOffset({0, -inset.top});
}

void KLDownloadsViewController::viewWillAppear(bool animated) {
  TableViewController::viewWillAppear(animated);
  setupBackground();
}

void KLDownloadsViewController::viewDidAppear(bool animated) {
  TableViewController::viewDidAppear(animated);
  // Ads are set up in the navigation controller's view on each appearance and stop refreshing when
  // the list disappears.
  if (const auto navigation = navigationController()) KLHelper::configureAds(navigation->view());
}

void KLDownloadsViewController::viewWillDisappear(bool animated) {
  TableViewController::viewWillDisappear(animated);
  KLHelper::sharedInstance().adView()->stopAutomaticallyRefreshingContents();
}

// Records and transfers.

void KLDownloadsViewController::addDownloadWithURL(const platform::URL& url, std::optional<std::string> filename,
                                                   std::optional<std::string> location) {
  platform::requireMainThread();
  // An address whose last component is "/" gives "" to safeFileName. A filename passed in is used
  // in place of the address's name.
  const std::string addressName = url.lastPathComponent();
  // A name typed, or taken from the address, stays one path component in its folder.
  const std::string name = BZBlobDownload::safeFileName(filename.value_or(addressName == "/" ? "" : addressName));
  // A location under the downloads folder loses that prefix, so "<downloads>/Music" becomes
  // "/Music". Any other location is kept whole, and addDownloadIfNeeded starts it only if it
  // resolves to a folder inside the downloads folder.
  std::string folder;
  if (location) {
    folder = *location;
    const std::string downloads = KLHelper::downloadsDirectory();
    if (folder.starts_with(downloads)) folder.erase(0, downloads.size());
  }

  // The stem comes from the name, but the extension comes from the address. So a name of
  // "report.pdf" with an address ending in "get" is stored as "report" with no extension, and the
  // transfer later saves "report".
  auto record = std::make_shared<KLFile>();
  record->setUniqueKey(platform::UUID().UUIDString());
  record->setFile(path::deletingPathExtension(name));
  record->setExtension(url.pathExtension());
  record->setRemotePath(url.absoluteString());
  record->setRelativePath(path::appendingPathComponent(folder, name));
  record->setStatus(KLFile::statusDownloading);
  const auto store = platform::ObjectStore::defaultStore();
  platform::Error error;
  bool added = false;
  // No store, a failed write or a failed add is only logged. The reload below then shows no new
  // row.
  if (!store || !store->write([&] { added = store->add(record, &error); }, &error) || !added) {
    platform::log("downloads: could not store the download of %s: %s", url.absoluteString().c_str(),
                  error.localizedDescription().c_str());
  }
  // The reload both shows the new row and starts its transfer, as long as the record's status is
  // not 0.
  reloadDownloads();
}

void KLDownloadsViewController::reloadDownloads() {
  platform::requireMainThread();
  // The rows are rebuilt from scratch, but downloaders_ is kept, so a record that is already
  // running is not started again.
  downloads_.removeAllObjects();
  std::set<std::string> stillRetiring;
  for (const auto& record : pendingRecords()) {
    const auto key = record->uniqueKey();
    if (!key) continue;
    // Its deletion is on its way: showing or starting it again would bring it back.
    if (retiredKeys_.contains(*key)) {
      stillRetiring.insert(*key);
      continue;
    }
    downloads_.setObject(record, *key);
    addDownloadIfNeeded(record);
  }
  // Keys the store no longer returns are dropped. If key K is retired and a reload still finds it,
  // K is kept. After its deletion lands, the next reload drops it.
  retiredKeys_ = std::move(stillRetiring);
  setupBackground();
  tableView()->reloadData();
  if (const auto refresh = refreshControl()) refresh->endRefreshing();
  updateBadge();
}

void KLDownloadsViewController::addDownloadIfNeeded(const std::shared_ptr<KLFile>& file) {
  const auto key = file->uniqueKey();
  // A record without a key, or one already running, is skipped, so each key has at most one
  // transfer.
  if (!key || downloaders_.contains(*key)) return;
  const std::string relativeFolder = relativeFolderOf(*file);
  // The engine is given the folder without links, which it stores into without following one.
  const std::optional<std::string> folder = folderInsideDownloads(relativeFolder);
  // A refused record never enters downloaders_. Its row shows "Failed", and every reload logs it
  // and tries again.
  if (!folder) {
    platform::log("downloads: not starting %s, whose folder \"%s\" is no folder inside the downloads folder",
                  key->c_str(), relativeFolder.c_str());
    return;
  }
  const std::string stem = file->file().value_or("");
  const std::string extension = file->extension().value_or("");
  // The saved name is rebuilt from the stem and the extension. With no extension, the stem alone
  // is used.
  const std::string name = extension.empty() ? stem : path::appendingPathExtension(stem, extension);

  auto download = manager_->downloadFileAtURL(platform::URL::fromString(file->remotePath().value_or("")),
                                              platform::URL::fileURLWithPath(*folder), name, nullptr, nullptr);
  download->setDelegate(std::static_pointer_cast<KLDownloadsViewController>(shared_from_this()));
  // The key tagged on the transfer is how the engine's reports find its row.
  download->setUniqueFileId(*key);
  downloaders_[*key] = std::move(download);
  updateBadge();

  auto& settings = KLSettings::sharedInstance();
  // Notification permission is asked for once, on the first download ever started. The flag is
  // kept in KLSettings.
  if (!settings.firstFileDownloaded()) {
    platform::Application::sharedApplication().registerUserNotificationSettings(
        {.alert = true, .badge = true, .sound = true});
    settings.setFirstFileDownloaded(true);
  }
}

void KLDownloadsViewController::removeWhatInterruptedStoresLeft() {
  std::set<std::string> folders;
  // The set holds each folder once. Records whose folder does not resolve inside the downloads
  // folder are skipped.
  for (const auto& record : pendingRecords()) {
    if (const auto folder = folderInsideDownloads(relativeFolderOf(*record))) folders.insert(*folder);
  }
  for (const std::string& folder : folders) platform::files::removeAbandonedReplacementCopies(folder);
}

void KLDownloadsViewController::retire(const KLFile& file) {
  // The key is recorded before the deletion so that a reload running before the deletion lands
  // skips the record. DeleteLocalPath::No leaves the file on disk.
  if (const auto key = file.uniqueKey()) retiredKeys_.insert(*key);
  KLFileManager::sharedInstance().deleteFile(file, KLFileManager::DeleteLocalPath::No);
}

std::shared_ptr<BZBlobDownload> KLDownloadsViewController::downloaderFor(const std::string& uniqueKey) const {
  const auto found = downloaders_.find(uniqueKey);
  // Null when the key has no transfer: it ended, was cancelled or was never started.
  return found == downloaders_.end() ? nullptr : found->second;
}

KLDownloadsViewController::Phase KLDownloadsViewController::phaseOf(const std::string& uniqueKey) const {
  const auto download = downloaderFor(uniqueKey);
  // No transfer means Phase::Ended.
  if (!download) return Phase::Ended;
  // By what the person asked: while a pause or a move waits for its resume data, no task
  // runs or waits suspended.
  return download->intent() == BZBlobDownload::Intent::Paused ? Phase::Paused : Phase::Running;
}

std::string KLDownloadsViewController::statusText(const std::string& uniqueKey) const {
  // Any row without a transfer reads "Failed", including one whose start was refused.
  if (!downloaderFor(uniqueKey)) return "Failed";
  return phaseOf(uniqueKey) == Phase::Paused ? "Paused" : "Downloading...";
}

// The engine's reports.

void KLDownloadsViewController::didProgress(const std::shared_ptr<BZBlobDownload>& download, double progress,
                                            double /*withSpeed*/, double /*remainingTime*/,
                                            std::int64_t totalBytesWritten, std::int64_t totalBytesExpectedToWrite) {
  const auto key = download->uniqueFileId();
  // Reports from a transfer that is no longer registered under its key are ignored. Reports for an
  // off-screen row change nothing.
  if (!key || downloaderFor(*key) != download) return;
  const auto cell = cellForFileWithID(*key);
  if (!cell) return;
  // The size text is written only when both counts are positive, so an unknown expected size
  // leaves the label as it was.
  if (totalBytesWritten > 0 && totalBytesExpectedToWrite > 0) {
    cell->downloadedLabel()->setText(formatBytes(totalBytesWritten) + " of " + formatBytes(totalBytesExpectedToWrite));
  }
  cell->progressBar()->setProgress(progress, false);
  showTimeAndSpeed(*cell, *download);
}

void KLDownloadsViewController::didFinishWithError(const std::shared_ptr<BZBlobDownload>& download,
                                                   const std::optional<platform::Error>& error,
                                                   const std::optional<platform::URL>& atLocation) {
  const auto key = download->uniqueFileId();
  if (!key || downloaderFor(*key) != download) return;
  // The transfer is dropped before the outcome is handled, so the badge counts it as gone. On
  // failure, statusText then reads "Failed" for its cell.
  downloaders_.erase(*key);
  // Success needs both no error and a stored location.
  if (!error && atLocation) {
    completeDownload(*key, *atLocation);
  } else {
    platform::log("downloads: %s ended without its file: %s", key->c_str(),
                  error ? error->localizedDescription().c_str() : "nothing stored");
    configureCell(cellForFileWithID(*key), *download);
  }
  updateBadge();
  // The file browser's list is refreshed after every end, whether it succeeded or failed.
  KLFilesViewController::sharedInstance()->reloadFiles();
}

void KLDownloadsViewController::completeDownload(const std::string& uniqueKey, const platform::URL& location) {
  const std::size_t index = downloads_.indexOfKey(uniqueKey);
  // A missing row means the download was deleted while its transfer was still registered.
  if (index == Downloads::notFound) {
    // Deleted while the engine was storing it: what it stored goes too.
    removeStoredFile(location);
    return;
  }
  const auto record = downloads_.objectAtIndex(index);
  // Read now: the record is gone once its deletion lands.
  const std::string name = record->file().value_or("");
  retire(*record);
  downloads_.removeObjectAtIndex(index);
  const auto table = tableView();
  // The row is deleted only if the table still shows it. For example, if the table shows 3 rows
  // and downloads_ now holds 2, row index goes. This keeps the row count matching the model.
  if (table->numberOfRowsInSection(0) > downloads_.count()) {
    table->deleteRowsAtIndexPaths({{0, index}}, platform::TableViewRowAnimation::Automatic);
  }
  // The notification is sent only when the app is not active.
  if (platform::Application::sharedApplication().applicationState() != platform::ApplicationState::Active) {
    KLHelper::sendLocalNotificationForMessage("Download Complete: " + name);
  }
  setupBackground();
}

std::shared_ptr<KLDownloadCell> KLDownloadsViewController::cellForFileWithID(const std::string& uniqueKey) {
  const std::size_t index = downloads_.indexOfKey(uniqueKey);
  if (index == Downloads::notFound) return nullptr;
  // Null for a row that is off screen or whose cell is of another type.
  return std::dynamic_pointer_cast<KLDownloadCell>(tableView()->cellForRowAtIndexPath({0, index}));
}

void KLDownloadsViewController::configureCell(const std::shared_ptr<KLDownloadCell>& cell,
                                              const BZBlobDownload& download) {
  if (!cell) return;
  cell->progressBar()->setProgress(download.progress(), false);
  showTimeAndSpeed(*cell, download);
  if (const auto key = download.uniqueFileId()) cell->statusLabel()->setText(statusText(*key));
}

void KLDownloadsViewController::showTimeAndSpeed(KLDownloadCell& cell, const BZBlobDownload& download) {
  // A progress of 0 or more is taken to mean the length is known. When a text comes back as none,
  // that label keeps its old text.
  if (const auto time = timeRemainingText(download.remainingTime(), download.progress() >= 0)) {
    cell.timeRemainingLabel()->setText(*time);
  }
  if (const auto speed = speedText(download.speedRate())) cell.speedLabel()->setText(*speed);
}

void KLDownloadsViewController::updateBadge() {
  const auto navigation = navigationController();
  if (!navigation) return;
  const std::size_t running = downloaders_.size();
  // The badge is the number of registered transfers, so 3 running reads "3". It is cleared at
  // zero.
  navigation->tabBarItem()->setBadgeValue(running > 0 ? std::optional(std::to_string(running)) : std::nullopt);
}

void KLDownloadsViewController::setupBackground() {
  const auto table = tableView();
  // With rows to show, the background is a plain view.
  if (downloads_.count() > 0) {
    table->setBackgroundView(platform::make<platform::View>());
    return;
  }
  const platform::Rect bounds = view()->bounds();
  const double width = bounds.width();
  const double height = bounds.height();
  // With a height of 600, the title sits at y 250 and is 30 high, and the help sits at y 280 and
  // is 140 high.
  const double top = height * 0.5 - 50;
  // The empty-list background is built once and laid out again on every call, such as after a
  // rotation.
  if (!tableBackground_) {
    tableBackground_ = platform::make<platform::View>(platform::Rect::make(0, 0, width, height));
    tableBackground_->addSubview(makeBackgroundLabel(backgroundTitleTag, "No Downloads",
                                                     platform::Color{1.0 / 3, 1.0 / 3, 1.0 / 3, 1}, 20));
    tableBackground_->addSubview(
        makeBackgroundLabel(backgroundHelpTag, kHelpText, platform::Color{2.0 / 3, 2.0 / 3, 2.0 / 3, 1}, 16));
  }
  tableBackground_->setFrame(platform::Rect::make(0, 0, width, height));
  tableBackground_->viewWithTag(backgroundTitleTag)->setFrame(platform::Rect::make(0, top, width, 30));
  tableBackground_->viewWithTag(backgroundHelpTag)->setFrame(platform::Rect::make(0, top + 30, width, 140));
  table->setBackgroundView(tableBackground_);
}

// Texts.

std::string KLDownloadsViewController::stringFromFileSize(std::int64_t size) {
  // 1023 bytes already read as 1.00 KB.
  if (size <= 1022) return platform::format("%lli bytes", static_cast<long long>(size));
  // The sums use float. For example, 1536 bytes gives "1.50 KB" and 5,000,000 bytes gives "4.77
  // MB". From 1023 KB on, the unit steps up to MB, and from 1023 MB on to GB.
  const float kilobytes = static_cast<float>(size) / 1024.0F;
  if (kilobytes < 1023) return platform::format("%1.2f KB", static_cast<double>(kilobytes));
  const float megabytes = kilobytes / 1024.0F;
  if (megabytes < 1023) return platform::format("%1.2f MB", static_cast<double>(megabytes));
  return platform::format("%1.2f GB", static_cast<double>(megabytes / 1024.0F));
}

std::string KLDownloadsViewController::formatBytes(std::int64_t size) { return stringFromFileSize(size); }

std::string KLDownloadsViewController::timeFormatted(std::int64_t seconds) {
  // 3725 seconds gives "01:02:05". Hours past 99 would need more digits, which timeRemainingText's
  // cap prevents.
  return platform::format("%02d:%02d:%02d", static_cast<int>(seconds / 3600), static_cast<int>((seconds / 60) % 60),
                          static_cast<int>(seconds % 60));
}

std::optional<std::string> KLDownloadsViewController::timeRemainingText(double seconds, bool lengthKnown) {
  // Converting such a value to an integer would be undefined.
  if (!lengthKnown || !std::isfinite(seconds) || seconds > kLongestClockTime) return kUnknownTime;
  // A negative time gives none, so the label keeps its old text. The cap is 359999 seconds, which
  // is 99:59:59.
  if (seconds < 0) return std::nullopt;
  return timeFormatted(static_cast<std::int64_t>(seconds));
}

std::optional<std::string> KLDownloadsViewController::speedText(double bytesPerSecond) {
  // NaN fails both comparisons and gives none. 2048.0 gives "2.00 KB/s".
  if (!(bytesPerSecond >= 0 && bytesPerSecond < kLargestCount)) return std::nullopt;
  return formatBytes(static_cast<std::int64_t>(bytesPerSecond)) + "/s";
}

// The table.

std::any KLDownloadsViewController::modelForIndexPath(const platform::IndexPath& indexPath) {
  // A row past the list gets an empty model.
  if (indexPath.row >= downloads_.count()) return {};
  return downloads_.objectAtIndex(indexPath.row);
}

std::size_t KLDownloadsViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                             std::size_t /*section*/) {
  return downloads_.count();
}

std::shared_ptr<platform::TableViewCell> KLDownloadsViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = KLTableViewCell::cellForTableView<KLDownloadCell>(tableView, indexPath, this);
  // A row past the list gets the cell as it was made.
  if (!cell || indexPath.row >= downloads_.count()) return cell;
  // The list is set as each cell's weak delegate every time the cell is handed out.
  cell->setDelegate(std::static_pointer_cast<KLDownloadsViewController>(shared_from_this()));
  // Its own row's state, never the one its former row left.
  if (const auto key = downloads_.objectAtIndex(indexPath.row)->uniqueKey()) {
    cell->statusLabel()->setText(statusText(*key));
  }
  return cell;
}

std::optional<double> KLDownloadsViewController::heightForRowAtIndexPath(platform::TableView& /*tableView*/,
                                                                         const platform::IndexPath& /*indexPath*/) {
  return kRowHeight;
}

bool KLDownloadsViewController::canEditRowAtIndexPath(platform::TableView& /*tableView*/,
                                                      const platform::IndexPath& /*indexPath*/) {
  return true;
}

void KLDownloadsViewController::commitEditingStyle(platform::TableView& tableView,
                                                   platform::TableViewCellEditingStyle editingStyle,
                                                   const platform::IndexPath& indexPath) {
  // Only deletes of rows that exist are handled.
  if (editingStyle != platform::TableViewCellEditingStyle::Delete || indexPath.row >= downloads_.count()) return;
  const auto record = downloads_.objectAtIndex(indexPath.row);
  // The cancelled transfer takes its partial file with it; its end report then drops the
  // transfer and anything it stored meanwhile.
  if (const auto key = record->uniqueKey()) {
    // The transfer is cancelled but stays in downloaders_ until its end report erases it. Until
    // then the badge still counts it.
    if (const auto download = downloaderFor(*key)) manager_->cancelDownload(download);
  }
  retire(*record);
  // The model shrinks before deleteRowsAtIndexPaths, so the table's row count matches afterwards.
  downloads_.removeObjectAtIndex(indexPath.row);
  tableView.deleteRowsAtIndexPaths({indexPath}, platform::TableViewRowAnimation::Automatic);
  setupBackground();
}

void KLDownloadsViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                        const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= downloads_.count()) return;
  if (const auto key = downloads_.objectAtIndex(indexPath.row)->uniqueKey()) showSheet(*key);
}

void KLDownloadsViewController::showSheet(const std::string& uniqueKey) {
  const Phase phase = phaseOf(uniqueKey);
  blockalerts::AlertContent content{.cancelButtonTitle = "Cancel"};
  // Ended shows only Clear and Cancel. Running adds Pause, and Paused adds Resume.
  content.destructiveButtonTitle = phase == Phase::Ended ? "Clear" : "Delete";
  if (phase != Phase::Ended) content.otherButtonTitles = {phase == Phase::Running ? "Pause" : "Resume"};
  const auto cell = cellForFileWithID(uniqueKey);
  const auto view = this->view();
  blockalerts::showActionSheet(
      *this, content,
      [view, cell](platform::PopoverPresentationController& popover) {
        popover.setSourceView(view);
        // The popover is anchored on the row's frame when its cell is visible, and otherwise on
        // the list's view.
        if (cell) popover.setSourceRect(cell->frame());
      },
      [weakSelf = weak_from_this(), uniqueKey, phase, shown = downloaderFor(uniqueKey)](
          platform::AlertController& /*sheet*/, std::size_t index) {
        const auto self = std::static_pointer_cast<KLDownloadsViewController>(weakSelf.lock());
        if (!self) return;
        // Rows may have come and gone while the sheet showed.
        const std::size_t row = self->downloads_.indexOfKey(uniqueKey);
        // The row is looked up again by key, since indexes may have shifted or the row may be
        // gone.
        if (row == Downloads::notFound) return;
        if (index == blockalerts::destructiveButtonIndex) {
          // Delete and Clear both take the same path as a swipe delete, on the row's current
          // index.
          self->commitEditingStyle(*self->tableView(), platform::TableViewCellEditingStyle::Delete, {0, row});
          return;
        }
        // Pause and Resume act only on the transfer captured when the sheet opened, and only while
        // that same transfer is still registered. The phase is also the one captured then, so the
        // button does what its label said.
        if (index != blockalerts::firstOtherButtonIndex || !shown || self->downloaderFor(uniqueKey) != shown) return;
        const auto cell = self->cellForFileWithID(uniqueKey);
        if (phase == Phase::Running) {
          // The status text changes at once, without waiting for the manager.
          if (cell) cell->statusLabel()->setText("Paused");
          self->manager_->suspendDownload(shown);
        } else {
          if (cell) cell->statusLabel()->setText(" ");
          self->manager_->resumeDownload(shown);
        }
      });
}
