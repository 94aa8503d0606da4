#pragma once

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "files/KLFileCell.h"
#include "platform/ui/TableViewController.h"
#include "ui/KLTableViewCellModelSource.h"

class KLFilesViewController;

// The results of the file-name search, shown over the browser that searched: one row per
// absolute path, under the browser's folder as header. A folder result is entered in that
// browser, a file result opens the viewer menu, and the details open by the accessory
// button or a long press. Owned by its browser's search controller; the browser is weak,
// so a picker's results act on the picker. Main thread only.
class KLSearchResultsTableViewController : public platform::TableViewController,
                                           public KLFileCellDelegate,
                                           public KLTableViewCellModelSource {
 public:
  KLSearchResultsTableViewController(platform::MakeKey key, std::weak_ptr<KLFilesViewController> browser);

  [[nodiscard]] const std::vector<std::string>& searchResults() const { return searchResults_; }
  void setSearchResults(std::vector<std::string> results);

  // The row's absolute path; nothing past the results.
  [[nodiscard]] std::any modelForIndexPath(const platform::IndexPath& indexPath) override;
  void accessoryButtonTappedForCell(KLFileCell& cell) override;

  void viewDidLoad() override;
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  std::optional<double> heightForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::View> viewForHeaderInSection(platform::TableView& tableView, std::size_t section) override;
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;
  void accessoryButtonTappedForRowWithIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;

 private:
  std::weak_ptr<KLFilesViewController> browser_;
  std::vector<std::string> searchResults_;
};
