#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class BarButtonItem;
class NavigationBar;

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
  [[nodiscard]] const std::shared_ptr<BarButtonItem>& rightBarButtonItem() const { return rightBarButtonItem_; }
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);

 private:
  friend class NavigationBar;  // the bar that shows this item

  void itemsDidChange() const;

  std::optional<std::string> title_;
  std::shared_ptr<BarButtonItem> leftBarButtonItem_;
  std::shared_ptr<BarButtonItem> rightBarButtonItem_;
  std::weak_ptr<NavigationBar> bar_;
};

}  // namespace platform
