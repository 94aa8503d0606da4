#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class TabBarItem;

// One tab of a tab bar as a person sees it: the item's title, its badge and whether the tab
// is selected. Its tag is the item's. Made and owned by its TabBar; reads the item afresh
// each time, so a new title or badge shows at once. Main thread only.
class TabBarButton : public View {
 public:
  TabBarButton(MakeKey key, std::shared_ptr<TabBarItem> item);

  [[nodiscard]] const std::shared_ptr<TabBarItem>& item() const { return item_; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  void setSelected(bool selected);

  // The item's title.
  [[nodiscard]] std::string contentDescription() const override;
  // The item's image over its title, in the tint colour when selected, and its badge.
  void draw(Canvas& canvas) const override;

 protected:
  // [ selected][ badge="N"]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  std::shared_ptr<TabBarItem> item_;
  bool selected_ = false;
};

}  // namespace platform
