/*
 * Keeps the content offset, size and insets, works out the range a person may scroll through, and
 * turns wheel deltas and vertical drags into offset changes. Every offset change goes through
 * setContentOffset, which asks for layout and tells the delegate. A drag records its start in
 * shouldBeginDrag and follows the finger in dragMoved, moving at half pace past the ends. In
 * dragEnded it may start the refresh control before snapping back into range.
 */
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/RefreshControl.h"

namespace platform {

namespace {

constexpr double refreshControlHeight = 60;

}  // namespace

ScrollView::ScrollView(MakeKey key, Rect frame) : View(key, frame) { setClipsToBounds(true); }

void ScrollView::setContentOffset(Point offset, bool /*animated*/) {
  requireMainThread();
  // Equal offsets return early, so the delegate hears only real changes.
  if (offset == contentOffset_) return;
  contentOffset_ = offset;
  setNeedsLayout();
  if (const auto delegate = scrollDelegate()) delegate->scrollViewDidScroll(*this);
}

void ScrollView::setContentSize(Size size) {
  requireMainThread();
  contentSize_ = size;
}

void ScrollView::setContentInset(EdgeInsets inset) {
  requireMainThread();
  contentInset_ = inset;
}

void ScrollView::setContentInsetAdjustmentBehavior(ScrollViewContentInsetAdjustmentBehavior behavior) {
  requireMainThread();
  insetAdjustment_ = behavior;
}

EdgeInsets ScrollView::adjustedContentInset() const {
  EdgeInsets inset = contentInset_;
  if (insetAdjustment_ == ScrollViewContentInsetAdjustmentBehavior::Never) return inset;
  const EdgeInsets safeArea = safeAreaInsets();
  inset.top += safeArea.top;
  inset.bottom += safeArea.bottom;
  return inset;
}

void ScrollView::setRefreshControl(std::shared_ptr<RefreshControl> control) {
  requireMainThread();
  // The old control is removed only if it is still this view's subview.
  if (refreshControl_ && refreshControl_->superview().get() == this) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  if (!refreshControl_) return;
  addSubview(refreshControl_);
  setNeedsLayout();
}

void ScrollView::layoutSubviews() {
  if (refreshControl_) {
    // The negative y places the control above the content's origin, where it shows only while the
    // offset is above the top.
    refreshControl_->setFrame(Rect::make(0, -refreshControlHeight, bounds().width(), refreshControlHeight));
  }
}

std::pair<Point, Point> ScrollView::scrollRange() const {
  const EdgeInsets inset = adjustedContentInset();
  const Point least{-inset.left, -inset.top};
  // The max with least keeps the range from inverting when the content is smaller than the view.
  // Content 300 tall in a view 500 tall with no insets gives both least and most y of 0.
  const Point most{std::max(least.x, contentSize_.width + inset.right - bounds().width()),
                   std::max(least.y, contentSize_.height + inset.bottom - bounds().height())};
  return {least, most};
}

Point ScrollView::clamped(Point offset) const {
  const auto [least, most] = scrollRange();
  return Point{std::clamp(offset.x, least.x, most.x), std::clamp(offset.y, least.y, most.y)};
}

bool ScrollView::scrollBy(Point delta) {
  requireMainThread();
  const Point moved = clamped(Point{contentOffset_.x + delta.x, contentOffset_.y + delta.y});
  if (moved == contentOffset_) return false;
  setContentOffset(moved);
  return true;
}

bool ScrollView::shouldBeginDrag(Point /*start*/, Point translation) {
  // Ties go to vertical: a drag that moves equally in x and y still scrolls.
  if (std::abs(translation.y) < std::abs(translation.x)) return false;
  dragStartOffset_ = contentOffset_;
  return true;
}

void ScrollView::dragMoved(Point translation) {
  const Point wanted{dragStartOffset_.x, dragStartOffset_.y - translation.y};
  const Point allowed = clamped(wanted);
  // Past the ends the content follows at half the pace, as if held back by a spring.
  setContentOffset(Point{allowed.x, allowed.y + (wanted.y - allowed.y) / 2});
}

void ScrollView::dragEnded(Point translation) {
  dragMoved(translation);
  const double top = scrollRange().first.y;
  // With the top at 0, the control starts only if the half-pace offset went below -60. That takes
  // a drag of more than 120 points past the top.
  if (refreshControl_ && contentOffset_.y < top - refreshControlHeight) refreshControl_->pullToRefresh();
  // The offset then springs back into range, and the delegate is told that no deceleration
  // follows.
  setContentOffset(clamped(contentOffset_));
  if (const auto delegate = scrollDelegate()) delegate->scrollViewDidEndDragging(*this, false);
}

std::string ScrollView::stateDescription() const {
  if (contentOffset_ == Point{}) return {};
  return " offset={" + describe(contentOffset_.x) + ", " + describe(contentOffset_.y) + "}";
}

}  // namespace platform
