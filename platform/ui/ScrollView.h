#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class RefreshControl;

// Whether the platform adds the safe area to the content inset.
enum class ScrollViewContentInsetAdjustmentBehavior { Automatic, Never };

// A view that shows a part of larger content, scrolled by the content offset. The frames of
// its subviews are in content coordinates: the view shows them moved up and left by the
// content offset. The content inset is room the person may scroll past the content's edges
// (for bars drawn over it, say). Made with make<ScrollView-kind>(frame). Main thread only.
class ScrollView : public View {
 public:
  using View::View;

  [[nodiscard]] Point contentOffset() const { return contentOffset_; }
  // Not kept within the content: a program may scroll anywhere. Asks for a layout pass.
  void setContentOffset(Point offset, bool animated = false);
  [[nodiscard]] Size contentSize() const { return contentSize_; }
  void setContentSize(Size size);
  [[nodiscard]] EdgeInsets contentInset() const { return contentInset_; }
  void setContentInset(EdgeInsets inset);
  [[nodiscard]] ScrollViewContentInsetAdjustmentBehavior contentInsetAdjustmentBehavior() const {
    return insetAdjustment_;
  }
  void setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior);
  // The content inset, plus the safe area's top and bottom while adjustment is automatic.
  [[nodiscard]] EdgeInsets adjustedContentInset() const;

  // Shown above the content; a pull past the top starts it.
  [[nodiscard]] const std::shared_ptr<RefreshControl>& refreshControl() const { return refreshControl_; }
  void setRefreshControl(std::shared_ptr<RefreshControl> control);

  // Places the refresh control just above the content.
  void layoutSubviews() override;

 protected:
  // [ offset={x, y}]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  Point contentOffset_;
  Size contentSize_;
  EdgeInsets contentInset_;
  ScrollViewContentInsetAdjustmentBehavior insetAdjustment_ = ScrollViewContentInsetAdjustmentBehavior::Automatic;
  std::shared_ptr<RefreshControl> refreshControl_;
};

}  // namespace platform
