/*
 * Holds the tab child controllers, the index of the one shown, and a tab bar built from their
 * items. setViewControllers adopts a list, resets the choice to the first tab and swaps the shown
 * child view. Taps on the bar reach tapTabBarItemAtIndex through the handler set in didLoadView;
 * there the delegate may veto before setSelectedIndex switches, and before that a presented search
 * is ended. layoutChildViews puts the bar at the bottom and the shown child above it.
 */
#include "platform/ui/TabBarController.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchController.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/View.h"

namespace platform {

TabBarController::TabBarController(MakeKey key) : ViewController(key), tabBar_(make<TabBar>()) {}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  requireMainThread();
  // Nulls are dropped, so tab indices, bar items and children line up.
  std::erase(controllers, nullptr);
  // Read before the list is replaced, so the former child's view can be swapped out below.
  const auto formerSelected = selectedViewController();
  for (const auto& controller : controllers) addChildViewController(controller);
  viewControllers_ = std::move(controllers);
  // The choice goes back to the first tab; with an empty list, nothing is selected.
  selectedIndex_ = 0;
  tabBarItemsDidChange();
  showSelectedViewController(formerSelected);
  // Run last, after the new list is adopted, so controllers that remain in it keep their place as
  // children.
  removeChildViewControllersExcept(viewControllers_);
}

void TabBarController::setSelectedIndex(std::size_t index) {
  requireMainThread();
  // Re-selecting the current tab does nothing here; a tap on it is handled in
  // tapTabBarItemAtIndex.
  if (index >= viewControllers_.size() || index == selectedIndex_) return;
  // A search shows over the tab it searches in alone, and ends as that tab goes.
  if (const auto search = std::dynamic_pointer_cast<SearchController>(presentedViewController())) {
    search->setActive(false);
  }
  // Read after the search has ended, so its bar is back in the old tab before that tab's view
  // leaves.
  const auto formerSelected = selectedViewController();
  selectedIndex_ = index;
  showSelectedViewController(formerSelected);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  // Null when there are no tabs.
  return selectedIndex_ < viewControllers_.size() ? viewControllers_[selectedIndex_] : nullptr;
}

void TabBarController::setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

void TabBarController::tapTabBarItemAtIndex(std::size_t index) {
  requireMainThread();
  if (index >= viewControllers_.size()) return;
  const auto controller = viewControllers_[index];
  const auto delegate = delegate_.lock();
  // A delegate's refusal ends the tap with no selection and no didSelect call.
  if (delegate && !delegate->shouldSelectViewController(*this, *controller)) return;
  if (index == selectedIndex_) {
    // A tap on the tab already shown pops a navigation stack back to its root.
    if (const auto navigation = std::dynamic_pointer_cast<NavigationController>(controller)) {
      navigation->popToRootViewControllerAnimated(true);
    }
  } else {
    setSelectedIndex(index);
  }
  if (delegate) delegate->didSelectViewController(*this, *controller);
}

void TabBarController::tabBarItemsDidChange() {
  std::vector<std::shared_ptr<TabBarItem>> items;
  for (const auto& controller : viewControllers_) items.push_back(controller->tabBarItem());
  tabBar_->setItems(std::move(items));
  // setItems cleared the bar's selection, so it is applied again.
  tabBar_->setSelectedIndex(selectedIndex_);
}

void TabBarController::showSelectedViewController(std::shared_ptr<ViewController> formerSelected) {
  tabBar_->setSelectedIndex(selectedIndex_);
  const auto selected = selectedViewController();
  if (selected != formerSelected) showChildView(std::move(formerSelected), selected, false);
}

void TabBarController::didLoadView() {
  // Weak capture: the bar belongs to this controller, so a strong one would keep both alive.
  tabBar_->setTapHandler([weakSelf = weak_from_this()](std::size_t index) {
    if (const auto self = std::static_pointer_cast<TabBarController>(weakSelf.lock())) {
      self->tapTabBarItemAtIndex(index);
    }
  });
  view()->addSubview(tabBar_);
  // Shows the current tab once the view exists.
  showChildView(nullptr, selectedViewController(), false);
}

void TabBarController::layoutChildViews() {
  const Rect bounds = view()->bounds();
  // The content height never goes below zero when the view is shorter than the tab bar.
  const double contentHeight = std::max(0.0, bounds.height() - tabBarHeight);
  tabBar_->setFrame(Rect::make(0, contentHeight, bounds.width(), tabBarHeight));
  const auto selected = selectedViewController();
  // A child whose view is not loaded yet is not loaded here just to be framed.
  if (!selected || !selected->isViewLoaded()) return;
  selected->view()->setFrame(Rect::make(0, 0, bounds.width(), contentHeight));
}

}  // namespace platform
