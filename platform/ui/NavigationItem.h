#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class BarButtonItem;
class NavigationBar;
class View;

// What a navigation bar shows while its view controller is on top: the title and the items
// at its left and right. Made with std::make_shared by its view controller and shared with
// the bar, which reads it afresh each time and is told when an item changes. Main thread
// only.
class NavigationItem {
 public:
  [[nodiscard]] const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& leftBarButtonItem() const { return leftBarButtonItem_; }
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  // The first of the right items, the one at the bar's right edge; null without any.
  [[nodiscard]] std::shared_ptr<BarButtonItem> rightBarButtonItem() const {
    return rightBarButtonItems_.empty() ? nullptr : rightBarButtonItems_.front();
  }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);
  // Laid out from the right edge inwards: the first stands rightmost.
  [[nodiscard]] const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const {
    return rightBarButtonItems_;
  }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  // Shown in the middle of the bar in place of the title, at its own size.
  [[nodiscard]] const std::shared_ptr<View>& titleView() const { return titleView_; }
  void setTitleView(std::shared_ptr<View> view);

 private:
  friend class NavigationBar;  // the bar that shows this item

  void itemsDidChange() const;

  std::optional<std::string> title_;
  std::shared_ptr<BarButtonItem> leftBarButtonItem_;
  std::vector<std::shared_ptr<BarButtonItem>> rightBarButtonItems_;
  std::shared_ptr<View> titleView_;
  std::weak_ptr<NavigationBar> bar_;
};

}  // namespace platform
