#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class NavigationItem;

// The bar across the top of a navigation controller's view, showing the title of the
// controller on top. Made and owned by its navigation controller. Main thread only.
class NavigationBar : public View {
 public:
  using View::View;

  [[nodiscard]] std::shared_ptr<NavigationItem> topItem() const { return topItem_; }
  void setTopItem(std::shared_ptr<NavigationItem> item);

  // The top item's title.
  [[nodiscard]] std::string contentDescription() const override;
  // The bar, with the title across its middle.
  void draw(Canvas& canvas) const override;

 private:
  std::shared_ptr<NavigationItem> topItem_;
};

}  // namespace platform
