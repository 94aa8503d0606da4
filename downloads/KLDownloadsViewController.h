#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "downloads/BZBlobDownload.h"
#include "downloads/KLDownloadCell.h"
#include "platform/base/URL.h"
#include "platform/kits/OrderedDictionary.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/TableViewController.h"
#include "ui/KLTableViewCellModelSource.h"

class BZBlobDownloadManager;
class KLFile;

// The Downloads tab's screen and the only client of the download engine: one row per
// unfinished download, each a KLFile record with status 1. It starts every record in the
// engine (at its creation, at launch, every pending record starts again from the
// beginning), shows each transfer's progress, speed and remaining time in its row, lets the
// person pause, resume and delete downloads, and, when a transfer stored its file, drops the
// record (keeping the file), removes the row, has the Files tab read its folder again and,
// while the app is not active, posts "Download Complete: <name>". The tab's badge counts
// the transfers under way.
//
// A transfer that ends without storing its file keeps its row, shown as "Failed", and its
// record: the next pull on the list, new download or launch starts it again. Deleting a row
// stops its transfer and removes what the download made, paused or not, never a file that
// was there before; what a store that a kill interrupted left beside a pending record's
// file is removed at launch. The downloads folder may be a link, which is followed; a
// record whose folder lies below it through a link, "." or "..", or does not exist, is
// never started. One per process (sharedInstance(), made at launch); main thread only.
class KLDownloadsViewController : public platform::TableViewController,
                                  public BZBlobDownloadDelegate,
                                  public KLDownloadCellDelegate,
                                  public KLTableViewCellModelSource {
 public:
  using Downloads = platform::OrderedDictionary<std::string, std::shared_ptr<KLFile>>;

  static constexpr int backgroundTitleTag = 5123;
  static constexpr int backgroundHelpTag = 5124;

  // Made on first use, which starts every pending download.
  [[nodiscard]] static std::shared_ptr<KLDownloadsViewController> sharedInstance();

  explicit KLDownloadsViewController(platform::MakeKey key);

  [[nodiscard]] const std::shared_ptr<BZBlobDownloadManager>& manager() const { return manager_; }
  // The records on the rows, by key, in row order.
  [[nodiscard]] const Downloads& downloads() const { return downloads_; }
  // The engine's download of each record whose transfer is under way, by key.
  [[nodiscard]] const std::map<std::string, std::shared_ptr<BZBlobDownload>>& downloaders() const {
    return downloaders_;
  }
  // The empty state; made the first time the list is empty.
  [[nodiscard]] const std::shared_ptr<platform::View>& tableBackground() const { return tableBackground_; }

  // Stores the record of a new download of `url` into `location` (an absolute folder path
  // inside the downloads folder; none: the downloads folder) under `filename` (none: the
  // name in the address) and starts it. The name is made one path component; the file lands
  // with the address's extension.
  void addDownloadWithURL(const platform::URL& url, std::optional<std::string> filename,
                          std::optional<std::string> location);
  // Reads the rows from the store again and starts every record without a transfer; also
  // what a pull on the list does.
  void reloadDownloads();
  // Starts the record's transfer unless it has one, or its folder is not one the list
  // starts downloads into (see above).
  void addDownloadIfNeeded(const std::shared_ptr<KLFile>& file);
  // The cell of the record's row; null when the row is out of view or there is none.
  [[nodiscard]] std::shared_ptr<KLDownloadCell> cellForFileWithID(const std::string& uniqueKey);
  // Shows the download's progress, figures and state in the cell; nothing without a cell.
  void configureCell(const std::shared_ptr<KLDownloadCell>& cell, const BZBlobDownload& download);
  void updateBadge();
  // The empty state when there are no rows, laid out for the view's size.
  void setupBackground();

  // "1022 bytes", "1.00 KB", "1.50 MB", "2.00 GB".
  [[nodiscard]] static std::string stringFromFileSize(std::int64_t size);
  [[nodiscard]] static std::string formatBytes(std::int64_t size);
  // "01:02:05".
  [[nodiscard]] static std::string timeFormatted(std::int64_t seconds);
  // The remaining-time text: "--:--:--" for a download without a length, or a time that is
  // not a number or too long for the clock; none for a negative one, which leaves the label.
  [[nodiscard]] static std::optional<std::string> timeRemainingText(double seconds, bool lengthKnown);
  // "2.00 KB/s"; none for a speed that is no count of bytes.
  [[nodiscard]] static std::optional<std::string> speedText(double bytesPerSecond);

  // The row's record.
  [[nodiscard]] std::any modelForIndexPath(const platform::IndexPath& indexPath) override;

  void didProgress(const std::shared_ptr<BZBlobDownload>& download, double progress, double withSpeed,
                   double remainingTime, std::int64_t totalBytesWritten,
                   std::int64_t totalBytesExpectedToWrite) override;
  void didFinishWithError(const std::shared_ptr<BZBlobDownload>& download,
                          const std::optional<platform::Error>& error,
                          const std::optional<platform::URL>& atLocation) override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  // The row's sheet: Delete with Pause or Resume while it transfers, Clear once it ended.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  bool canEditRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  // Delete: stops the transfer, deletes the record and removes the row; other styles do
  // nothing.
  void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle editingStyle,
                          const platform::IndexPath& indexPath) override;

 private:
  enum class Phase { Running, Paused, Ended };

  // The rest of creation, once the list is shared.
  void initializeTable();
  void presentDownloadForm();
  [[nodiscard]] Phase phaseOf(const std::string& uniqueKey) const;
  [[nodiscard]] std::string statusText(const std::string& uniqueKey) const;
  // The download whose transfer runs for the key; null when none does.
  [[nodiscard]] std::shared_ptr<BZBlobDownload> downloaderFor(const std::string& uniqueKey) const;
  void showTimeAndSpeed(KLDownloadCell& cell, const BZBlobDownload& download);
  // A transfer stored its file: the record goes, the file stays.
  void completeDownload(const std::string& uniqueKey, const platform::URL& location);
  // At launch: a store into another file system that the last process did not finish left
  // a hidden copy of the file in its pending record's folder, which goes now.
  void removeWhatInterruptedStoresLeft();
  // Deletes the record on the global queue; until that lands, reloads leave it out.
  void retire(const KLFile& file);
  void showSheet(const std::string& uniqueKey);

  std::shared_ptr<BZBlobDownloadManager> manager_;
  Downloads downloads_;
  std::map<std::string, std::shared_ptr<BZBlobDownload>> downloaders_;
  std::shared_ptr<platform::View> tableBackground_;
  // Keys of records completed or deleted whose deletion has not landed yet.
  std::set<std::string> retiredKeys_;
  platform::Subscription orientationObservation_;
};
