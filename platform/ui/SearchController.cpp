#include "platform/ui/SearchController.h"

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Screen.h"

namespace platform {

SearchController::SearchController(MakeKey key, std::shared_ptr<ViewController> searchResultsController)
    : ViewController(key), searchResultsController_(std::move(searchResultsController)) {}

const std::shared_ptr<SearchBar>& SearchController::searchBar() {
  if (searchBar_) return searchBar_;
  searchBar_ = make<SearchBar>(Rect::make(0, 0, Screen::mainScreen().bounds().width(), SearchBar::rowHeight));
  searchBar_->controller_ = std::static_pointer_cast<SearchController>(shared_from_this());
  return searchBar_;
}

void SearchController::setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater) {
  requireMainThread();
  updater_ = std::move(updater);
}

void SearchController::viewDidLoad() {
  ViewController::viewDidLoad();
  if (!searchResultsController_) return;
  addChildViewController(searchResultsController_);
  const auto results = searchResultsController_->view();
  results->setFrame(view()->bounds());
  view()->addSubview(results);
}

void SearchController::setActive(bool active) {
  requireMainThread();
  if (active == active_) return;
  const auto& bar = searchBar();
  if (!active) {
    active_ = false;
    bar->setShowsCancelButton(false);
    bar->setShowsScopeBar(false);
    if (presentingViewController()) dismissViewControllerAnimated(true);
    return;
  }
  const auto presenter = bar->owningViewController();
  if (!presenter) {
    log("search not started: its bar is in no controller's view");
    return;
  }
  presenter->presentViewController(shared_from_this(), true);
  if (!presentingViewController()) return;
  active_ = true;
  bar->setShowsCancelButton(true);
  bar->setShowsScopeBar(!bar->scopeButtonTitles().empty());
  updateResults();
}

void SearchController::searchTextDidChange() {
  if (active_) updateResults();
}

void SearchController::updateResults() {
  if (const auto updater = updater_.lock()) updater->updateSearchResultsForSearchController(*this);
}

}  // namespace platform
