/*
 * Keeps one search bar and one results controller and moves the bar between the searched screen
 * and this controller's own view. searchBar() makes the bar on first use and gives it a weak link
 * back here. setActive(true) presents this controller from the controller whose view holds the
 * bar, notes where the bar sat, moves it into this view and asks the updater for results;
 * setActive(false) undoes those steps in reverse order. viewDidLayoutSubviews puts the bar at the
 * top and the results below it, and presentationFrameIn sizes the presentation to the searched
 * screen's containers, stopping at a tab bar controller.
 */
#include "platform/ui/SearchController.h"

#include <algorithm>

#include "platform/base/Log.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Screen.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"

namespace platform {

SearchController::SearchController(MakeKey key, std::shared_ptr<ViewController> searchResultsController)
    : ViewController(key), searchResultsController_(std::move(searchResultsController)) {}

const std::shared_ptr<SearchBar>& SearchController::searchBar() {
  if (searchBar_) return searchBar_;
  searchBar_ = make<SearchBar>(Rect::make(0, 0, Screen::mainScreen().bounds().width(), SearchBar::rowHeight));
  // shared_from_this() needs this controller to be held by a shared_ptr already, so the bar cannot
  // be made from the constructor; the cast holds because this object is a SearchController.
  searchBar_->controller_ = std::static_pointer_cast<SearchController>(shared_from_this());
  return searchBar_;
}

void SearchController::setSearchResultsUpdater(std::weak_ptr<SearchResultsUpdating> updater) {
  requireMainThread();
  updater_ = std::move(updater);
}

void SearchController::viewDidLoad() {
  ViewController::viewDidLoad();
  // Without a results controller, this view stays empty apart from the bar while active.
  if (!searchResultsController_) return;
  addChildViewController(searchResultsController_);
  const auto results = searchResultsController_->view();
  // It fills the view for now; viewDidLayoutSubviews later moves its top down below the bar.
  results->setFrame(view()->bounds());
  view()->addSubview(results);
}

Rect SearchController::presentationFrameIn(const View& window) const {
  auto area = searchedScreen_.lock();
  // When not active, or when the searched screen is gone, the default presentation frame is used.
  if (!area) return ViewController::presentationFrameIn(window);
  // Climbs while the parent is not a tab bar controller, so the area ends at the outermost
  // container below it. For a list inside a navigation controller inside a tab bar controller, the
  // area is the navigation controller, and the tab bar stays uncovered.
  for (auto parent = area->parentViewController(); parent && !std::dynamic_pointer_cast<TabBarController>(parent);
       parent = parent->parentViewController()) {
    area = parent;
  }
  const auto areaView = area->view();
  // The null target gives the area's bounds in window coordinates, the same space as the window
  // passed in.
  return areaView->convertRectToView(areaView->bounds(), nullptr);
}

void SearchController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  const Rect bounds = view()->bounds();
  double resultsTop = 0;
  const auto& bar = searchBar();
  // The bar is placed here only once setActive has moved it into this view; before that it belongs
  // to the searched screen's layout.
  if (active_ && bar->superview() == view()) {
    // A view that starts at or above the window's top lies under the status bar. Example: origin y
    // 0 gives barTop 20; with scope buttons the bar is 88 high, so results start at 108.
    const bool underStatusBar = view()->convertPointToView(Point{}, nullptr).y <= 0;
    const double barTop = underStatusBar ? statusBarHeight : 0;
    // The second row is counted only when there are titles to fill it.
    const bool scopes = bar->showsScopeBar() && !bar->scopeButtonTitles().empty();
    const double barHeight = SearchBar::rowHeight * (scopes ? 2 : 1);
    bar->setFrame(Rect::make(0, barTop, bounds.width(), barHeight));
    resultsTop = barTop + barHeight;
  }
  if (searchResultsController_ && searchResultsController_->isViewLoaded()) {
    // The max keeps the height at zero, never negative, when the view is shorter than the bar
    // area.
    searchResultsController_->view()->setFrame(
        Rect::make(0, resultsTop, bounds.width(), std::max(0.0, bounds.height() - resultsTop)));
  }
}

void SearchController::setActive(bool active) {
  requireMainThread();
  // Repeated calls with the same state do nothing.
  if (active == active_) return;
  const auto& bar = searchBar();
  if (!active) {
    active_ = false;
    bar->setShowsCancelButton(false);
    bar->setShowsScopeBar(false);
    // Back where it came from, as it was.
    if (const auto home = barHome_.lock(); home && bar->superview() == view()) {
      home->insertSubviewAtIndex(bar, barHomeIndex_);
      bar->setFrame(barHomeFrame_);
    }
    barHome_.reset();
    // Dismissal only runs while this controller is presented.
    if (presentingViewController()) dismissViewControllerAnimated(true);
    searchedScreen_.reset();
    return;
  }
  const auto presenter = bar->owningViewController();
  if (!presenter) {
    log("search not started: its bar is in no controller's view");
    return;
  }
  // Set before presenting, because presentationFrameIn reads it during the presentation.
  searchedScreen_ = presenter;
  presenter->presentViewController(shared_from_this(), true);
  // The presentation may be refused; only a presenting controller afterwards counts as success,
  // and active_ stays false otherwise.
  if (!presentingViewController()) {
    searchedScreen_.reset();
    return;
  }
  active_ = true;
  bar->setShowsCancelButton(true);
  bar->setShowsScopeBar(!bar->scopeButtonTitles().empty());
  // Moved within the window, so the field being edited keeps the keyboard.
  const auto home = bar->superview();
  barHome_ = home;
  barHomeFrame_ = bar->frame();
  const auto& siblings = home->subviews();
  // The bar's position among its siblings, so that ending restores the same stacking order.
  barHomeIndex_ = static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), bar) - siblings.begin());
  view()->addSubview(bar);
  view()->setNeedsLayout();
  // Laid out at once, so the bar and results have their frames before the updater is asked.
  view()->layoutIfNeeded();
  updateResults();
}

void SearchController::searchTextDidChange() {
  // Text changes while the search is not active ask nothing.
  if (active_) updateResults();
}

void SearchController::updateResults() {
  // The updater is held weakly; once it is gone, nothing is asked.
  if (const auto updater = updater_.lock()) updater->updateSearchResultsForSearchController(*this);
}

}  // namespace platform
