#pragma once

#include <memory>
#include <utility>

#include "platform/ui/ScrollViewDelegate.h"
#include "platform/ui/View.h"

namespace platform {

class RefreshControl;

// Whether the platform adds the safe area to the content inset.
enum class ScrollViewContentInsetAdjustmentBehavior { Automatic, Never };

// A view that shows a part of larger content, scrolled by the content offset. The frames of
// its subviews are in content coordinates: the view shows them moved up and left by the
// content offset. The content inset is room the person may scroll past the content's edges
// (for bars drawn over it, say). A person scrolls it with the wheel, or by dragging up and
// down (a little past the ends, springing back when let go); dragged down past the top it
// starts its refresh control. It clips its content to its bounds. Made with
// make<ScrollView-kind>(frame). Main thread only.
class ScrollView : public View {
 public:
  explicit ScrollView(MakeKey key, Rect frame = {});

  // Told of every change of the offset and of the end of a person's drag.
  [[nodiscard]] std::shared_ptr<ScrollViewDelegate> scrollDelegate() const { return scrollDelegate_.lock(); }
  void setScrollDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { scrollDelegate_ = std::move(delegate); }

  [[nodiscard]] Point contentOffset() const { return contentOffset_; }
  // Not kept within the content: a program may scroll anywhere. Asks for a layout pass.
  virtual void setContentOffset(Point offset, bool animated = false);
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

  // What a person's scrolling does: moves the content by `delta`, kept within the content
  // and its insets. Whether it moved.
  bool scrollBy(Point delta);

  // Places the refresh control just above the content.
  void layoutSubviews() override;
  [[nodiscard]] Point boundsOrigin() const override { return contentOffset_; }
  // A drag mostly up or down scrolls.
  [[nodiscard]] bool shouldBeginDrag(Point start, Point translation) override;
  void dragMoved(Point translation) override;
  void dragEnded(Point translation) override;

 protected:
  // [ offset={x, y}]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  std::weak_ptr<ScrollViewDelegate> scrollDelegate_;
  Point contentOffset_;
  Size contentSize_;
  EdgeInsets contentInset_;
  ScrollViewContentInsetAdjustmentBehavior insetAdjustment_ = ScrollViewContentInsetAdjustmentBehavior::Automatic;
  // The offsets a person may scroll to: from the top left to the bottom right corner.
  [[nodiscard]] std::pair<Point, Point> scrollRange() const;
  [[nodiscard]] Point clamped(Point offset) const;

  std::shared_ptr<RefreshControl> refreshControl_;
  Point dragStartOffset_;
};

}  // namespace platform
