#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;

// The bar of buttons along the bottom of a navigation controller's view: one view per item,
// left to right (BarButton::viewForItem()). Items keep their widths (a custom view its own,
// others what their titles need) and the flexible spaces share what is left. Made and owned
// by its navigation controller. Main thread only.
class Toolbar : public View {
 public:
  using View::View;

  [[nodiscard]] const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  // Rebuilds the item views at once.
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);
  // The views of the items, in the items' order.
  [[nodiscard]] const std::vector<std::shared_ptr<View>>& itemViews() const { return itemViews_; }

  void layoutSubviews() override;
  // The bar, with a hairline along its top.
  void draw(Canvas& canvas) const override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> itemViews_;
};

}  // namespace platform
