#pragma once

#include <cstddef>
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
// tapping into the bar makes the search active, which presents this controller over the
// searched screen and the containers around it, up to a tab bar controller, whose tab bar
// stays. While active, the bar (with Cancel and its scope buttons) moves to the top of this
// controller's view, below the status bar, and the results controller's view fills the rest
// below it. Cancel empties the text and ends the search, dismissing the results and putting
// the bar back where it was; choosing another tab ends it too. Made with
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

  // The searched screen's area, up to a tab bar controller.
  [[nodiscard]] Rect presentationFrameIn(const View& window) const override;
  void viewDidLoad() override;
  // The bar at the top while active, the results below it.
  void viewDidLayoutSubviews() override;

 private:
  friend class SearchBar;

  void searchTextDidChange();
  void updateResults();

  std::shared_ptr<ViewController> searchResultsController_;
  std::shared_ptr<SearchBar> searchBar_;
  std::weak_ptr<SearchResultsUpdating> updater_;
  bool active_ = false;
  // While active: the screen searched, and where the bar came from, to go back there.
  std::weak_ptr<ViewController> searchedScreen_;
  std::weak_ptr<View> barHome_;
  std::size_t barHomeIndex_ = 0;
  Rect barHomeFrame_;
};

}  // namespace platform
