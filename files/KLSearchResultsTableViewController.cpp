/*
 * Lists file-name search results as one row per absolute path, with a header naming the folder of
 * the browser that searched. A selected row whose path is a folder is entered in that browser,
 * while a file opens the viewer menu anchored on its cell. The accessory button and the cell
 * delegate both end in accessoryButtonTappedForCell, which presents that file's details in a
 * navigation controller of their own. The browser is held weakly, so these actions do nothing once
 * it is gone.
 */
#include "files/KLSearchResultsTableViewController.h"

#include "core/KLHelper.h"
#include "files/KLFileDetailViewController.h"
#include "files/KLFileManager.h"
#include "files/KLFilesViewController.h"
#include "media/KLFileViewer.h"
#include "platform/base/Path.h"
#include "platform/ui/NavigationController.h"

namespace {

namespace path = platform::path;

constexpr double rowHeight = 45;
constexpr double headerHeight = 20;

// The browser's folder below the downloads folder; "/Downloads" at the downloads folder.
std::string headerTitle(const std::string& folder) {
  // Trace with root R: folder R followed by "/Music" gives "/Music"; folder R itself gives an
  // empty remainder and so "/Downloads". A folder outside R is shown whole.
  const std::string root = KLHelper::downloadsDirectory();
  const std::string below = folder.starts_with(root) ? folder.substr(root.size()) : folder;
  return below.empty() ? "/Downloads" : below;
}

}  // namespace

KLSearchResultsTableViewController::KLSearchResultsTableViewController(platform::MakeKey key,
                                                                       std::weak_ptr<KLFilesViewController> browser)
    : TableViewController(key, platform::TableViewStyle::Plain), browser_(std::move(browser)) {}

void KLSearchResultsTableViewController::setSearchResults(std::vector<std::string> results) {
  // Only stores the list; the table is not reloaded here.
  searchResults_ = std::move(results);
}

void KLSearchResultsTableViewController::viewDidLoad() {
  TableViewController::viewDidLoad();
  // The table does not adjust its content insets for the surrounding bars.
  tableView()->setContentInsetAdjustmentBehavior(platform::ScrollViewContentInsetAdjustmentBehavior::Never);
}

std::any KLSearchResultsTableViewController::modelForIndexPath(const platform::IndexPath& indexPath) {
  // An empty std::any for a row past the results.
  if (indexPath.row >= searchResults_.size()) return {};
  return searchResults_[indexPath.row];
}

std::size_t KLSearchResultsTableViewController::numberOfRowsInSection(platform::TableView& /*tableView*/,
                                                                      std::size_t /*section*/) {
  return searchResults_.size();
}

std::shared_ptr<platform::TableViewCell> KLSearchResultsTableViewController::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = KLTableViewCell::cellForTableView<KLFileCell>(tableView, indexPath, this);
  // The delegate is set so a cell's accessory taps come back to accessoryButtonTappedForCell.
  if (cell) cell->setDelegate(std::static_pointer_cast<KLSearchResultsTableViewController>(shared_from_this()));
  return cell;
}

std::optional<double> KLSearchResultsTableViewController::heightForRowAtIndexPath(
    platform::TableView& /*tableView*/, const platform::IndexPath& /*indexPath*/) {
  return rowHeight;
}

std::optional<double> KLSearchResultsTableViewController::heightForHeaderInSection(platform::TableView& /*tableView*/,
                                                                                   std::size_t /*section*/) {
  return headerHeight;
}

std::shared_ptr<platform::View> KLSearchResultsTableViewController::viewForHeaderInSection(
    platform::TableView& tableView, std::size_t /*section*/) {
  const auto browser = browser_.lock();
  // When the browser is gone the empty folder passed in gives the header "/Downloads".
  return KLFilesViewController::makeHeaderView(tableView.bounds().width(),
                                               headerTitle(browser ? browser->dirPath() : ""));
}

void KLSearchResultsTableViewController::didSelectRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row >= searchResults_.size()) return;
  // Held by value, so it stays valid whatever the calls below do to searchResults_.
  const std::string result = searchResults_[indexPath.row];
  if (KLFileManager::sharedInstance().isDirectory(result)) {
    if (const auto browser = browser_.lock()) browser->switchToNextDirectory(result);
    return;
  }
  // The viewer menu needs the cell as its anchor, so nothing happens for a row that has no cell on
  // screen.
  if (const auto cell = tableView.cellForRowAtIndexPath(indexPath)) {
    KLFileViewer::sharedInstance().showAvailableViewersForFile(result, *cell, *this);
  }
}

void KLSearchResultsTableViewController::accessoryButtonTappedForRowWithIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  // Only cells of type KLFileCell are forwarded.
  if (const auto cell = std::dynamic_pointer_cast<KLFileCell>(tableView.cellForRowAtIndexPath(indexPath))) {
    accessoryButtonTappedForCell(*cell);
  }
}

void KLSearchResultsTableViewController::accessoryButtonTappedForCell(KLFileCell& cell) {
  const auto indexPath = tableView()->indexPathForCell(cell);
  // Does nothing for a cell that is no longer in the table or whose row is past the results.
  if (!indexPath || indexPath->row >= searchResults_.size()) return;
  const std::string& result = searchResults_[indexPath->row];
  auto details = platform::make<KLFileDetailViewController>(
      result, path::lastPathComponent(path::deletingLastPathComponent(result)));
  // After a rename the browser reloads its files, if it still exists; it is captured weakly.
  details->setRenameBlock([browser = browser_] {
    if (const auto shown = browser.lock()) shown->reloadFiles();
  });
  presentViewController(platform::NavigationController::makeWithRootViewController(details), true);
}
