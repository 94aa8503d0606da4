#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {

class SearchBar;
class SearchController;

// Asked to show the results of the search as it stands.
class SearchResultsUpdating {
 public:
  virtual ~SearchResultsUpdating() = default;
  // When the search becomes active and after every change of the search bar's text.
  virtual void updateSearchResultsForSearchController(SearchController& searchController) = 0;
};

// A search over some screen: its search bar sits in that screen (a table's header, say);
// tapping into the bar makes the search active, which presents this controller, with its
// results controller's view filling it, over the screen that holds the bar. Cancel empties
// the text and ends the search, dismissing the results. Made with
// make<SearchController>(resultsController); owns the bar and the results controller; the
// updater is weak. Main thread only.
class SearchController : public ViewController {
 public:
  SearchController(MakeKey key, std::shared_ptr<ViewController> searchResultsController);

  // Made on first use, 44 points high.
  [[nodiscard]] const std::shared_ptr<SearchBar>& searchBar();
  [[nodiscard]] const std::shared_ptr<ViewController>& searchResultsController() const {
    return searchResultsController_;
  }
  [[nodiscard]] std::weak_ptr<SearchResultsUpdating> searchResultsUpdater() const { return updater_; }
  void setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater);

  [[nodiscard]] bool isActive() const { return active_; }
  // Activating presents the results over the controller whose view holds the bar and asks
  // the updater; it does nothing when the bar is in no controller's view or the
  // presentation is refused. Ending dismisses them.
  void setActive(bool active);

  void viewDidLoad() override;

 private:
  friend class SearchBar;

  void searchTextDidChange();
  void updateResults();

  std::shared_ptr<ViewController> searchResultsController_;
  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<SearchResultsUpdating> updater_;
  bool active_ = false;
};

}  // namespace platform
