/*
 * Setters, all main-thread only, for what a navigation bar shows while this item is on top. Each
 * stores its new value, and all except the title then call itemsDidChange so the bar can rebuild
 * its item views.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/NavigationBar.h"

namespace platform {

void NavigationItem::setTitle(std::optional<std::string> title) {
  requireMainThread();
  title_ = std::move(title);
}

void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  requireMainThread();
  leftBarButtonItem_ = std::move(item);
  itemsDidChange();
}

void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  // A null item clears every right item rather than storing a one-element vector that holds null.
  setRightBarButtonItems(item ? std::vector{std::move(item)} : std::vector<std::shared_ptr<BarButtonItem>>{});
}

void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  requireMainThread();
  rightBarButtonItems_ = std::move(items);
  itemsDidChange();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  requireMainThread();
  titleView_ = std::move(view);
  itemsDidChange();
}

void NavigationItem::itemsDidChange() const {
  // The bar is held weakly, so nothing happens once the bar is gone or while it shows another item
  // on top.
  const auto bar = bar_.lock();
  if (bar && bar->topItem().get() == this) bar->showItemViews();
}

}  // namespace platform
