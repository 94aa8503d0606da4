#include "platform/ui/ScrollView.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/RefreshControl.h"

namespace platform {

namespace {

constexpr double refreshControlHeight = 60;

}  // namespace

void ScrollView::setContentOffset(Point offset, bool /*animated*/) {
  requireMainThread();
  if (offset == contentOffset_) return;
  contentOffset_ = offset;
  setNeedsLayout();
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
  if (refreshControl_ && refreshControl_->superview().get() == this) refreshControl_->removeFromSuperview();
  refreshControl_ = std::move(control);
  if (!refreshControl_) return;
  addSubview(refreshControl_);
  setNeedsLayout();
}

void ScrollView::layoutSubviews() {
  if (refreshControl_) {
    refreshControl_->setFrame(Rect::make(0, -refreshControlHeight, bounds().width(), refreshControlHeight));
  }
}

std::string ScrollView::stateDescription() const {
  if (contentOffset_ == Point{}) return {};
  return " offset={" + describe(contentOffset_.x) + ", " + describe(contentOffset_.y) + "}";
}

}  // namespace platform
