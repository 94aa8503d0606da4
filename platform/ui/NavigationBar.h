#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;
class NavigationItem;

// The bar across the top of a navigation controller's view, showing the title and the left
// and right items of the controller on top, or in place of a missing left item the back
// item of a controller pushed over another; each item shows through its view
// (BarButton::viewForItem()), 8 points in from its edge and centred on the bar's height.
// A title view stands between the items, clear of them by the same 8 points: centred on the
// bar where they leave room, else moved aside, and narrowed to the room they leave when that
// is less than its width. Made and owned by its navigation controller. Main thread only.
class NavigationBar : public View {
 public:
  static constexpr double itemMargin = 8;

  using View::View;

  [[nodiscard]] std::shared_ptr<NavigationItem> topItem() const { return topItem_; }
  // `backItem`: what shows at the left while the top item has no left item; null for none.
  void setTopItem(std::shared_ptr<NavigationItem> item, std::shared_ptr<BarButtonItem> backItem);
  // The views of the top item's left (or back) and right items; null where there is none.
  [[nodiscard]] const std::shared_ptr<View>& leftItemView() const { return leftItemView_; }
  [[nodiscard]] std::shared_ptr<View> rightItemView() const {
    return rightItemViews_.empty() ? nullptr : rightItemViews_.front();
  }

  // The top item's title.
  [[nodiscard]] std::string contentDescription() const override;
  void layoutSubviews() override;
  // The bar, with the title across its middle.
  void draw(Canvas& canvas) const override;

 private:
  friend class NavigationItem;  // tells of changed items

  // Replaces the item views with those of the top item's items.
  void showItemViews();
  // The views the bar shows for its top item, some of them null.
  [[nodiscard]] std::vector<std::shared_ptr<View>> itemViews() const;

  std::shared_ptr<NavigationItem> topItem_;
  std::shared_ptr<BarButtonItem> backItem_;
  std::shared_ptr<View> leftItemView_;
  std::vector<std::shared_ptr<View>> rightItemViews_;  // from the right edge inwards
  std::shared_ptr<View> titleView_;
  double titleViewWidth_ = 0;  // the title view's own width
};

}  // namespace platform
