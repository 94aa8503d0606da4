#include "platform/ui/NavigationBar.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Palette.h"

namespace platform {

namespace {

// The view of `item`, or null without one.
std::shared_ptr<View> viewOf(const std::shared_ptr<BarButtonItem>& item) {
  return item ? BarButton::viewForItem(item) : nullptr;
}

}  // namespace

void NavigationBar::setTopItem(std::shared_ptr<NavigationItem> item, std::shared_ptr<BarButtonItem> backItem) {
  requireMainThread();
  topItem_ = std::move(item);
  backItem_ = std::move(backItem);
  if (topItem_) topItem_->bar_ = std::static_pointer_cast<NavigationBar>(shared_from_this());
  showItemViews();
}

std::vector<std::shared_ptr<View>> NavigationBar::itemViews() const {
  std::vector<std::shared_ptr<View>> views{leftItemView_, titleView_};
  views.insert(views.end(), rightItemViews_.begin(), rightItemViews_.end());
  return views;
}

void NavigationBar::showItemViews() {
  for (const auto& view : itemViews()) {
    if (view && view->superview().get() == this) view->removeFromSuperview();
  }
  const auto leftItem = topItem_ && topItem_->leftBarButtonItem() ? topItem_->leftBarButtonItem() : backItem_;
  leftItemView_ = topItem_ ? viewOf(leftItem) : nullptr;
  const auto formerTitleView = std::exchange(titleView_, topItem_ ? topItem_->titleView() : nullptr);
  // The width it came with, before the bar narrowed it.
  if (titleView_ && titleView_ != formerTitleView) titleViewWidth_ = titleView_->frame().width();
  rightItemViews_.clear();
  if (topItem_) {
    for (const auto& item : topItem_->rightBarButtonItems()) rightItemViews_.push_back(viewOf(item));
  }
  for (const auto& view : itemViews()) {
    if (view) addSubview(view);
  }
  setNeedsLayout();
  layoutIfNeeded();
}

void NavigationBar::layoutSubviews() {
  // A custom view keeps its size; a bar button takes the bar's height.
  const auto sizeOf = [this](const View& view) {
    if (const auto* button = dynamic_cast<const BarButton*>(&view)) return Size{button->preferredWidth(), bounds().height()};
    return view.frame().size;
  };
  const auto place = [this, &sizeOf](View& view, double x) {
    view.setFrame(Rect{Point{x, (bounds().height() - sizeOf(view).height) / 2}, sizeOf(view)});
  };
  if (leftItemView_) place(*leftItemView_, itemMargin);
  double right = bounds().width() - itemMargin;
  for (const auto& view : rightItemViews_) {
    right -= sizeOf(*view).width;
    place(*view, right);
    right -= itemMargin;
  }
  if (!titleView_) return;
  // The title view keeps clear of the items: centred on the bar where the room between them
  // allows, else moved into that room, and narrowed when even that is too small.
  const double roomStart =
      leftItemView_ ? leftItemView_->frame().origin.x + leftItemView_->frame().width() + itemMargin : itemMargin;
  const double roomEnd = right;  // the innermost right item's margin
  const double width = std::min(titleViewWidth_, std::max(0.0, roomEnd - roomStart));
  const double x = std::clamp((bounds().width() - width) / 2, roomStart, std::max(roomStart, roomEnd - width));
  const double height = titleView_->frame().height();
  titleView_->setFrame(Rect::make(x, (bounds().height() - height) / 2, width, height));
}

std::string NavigationBar::contentDescription() const {
  if (!topItem_ || titleView_) return {};
  return topItem_->title().value_or("");
}

void NavigationBar::draw(Canvas& canvas) const {
  const Rect area = bounds();
  canvas.fill(area, palette::barBackground);
  const double bottom = area.height() - 0.25;
  canvas.line(Point{0, bottom}, Point{area.width(), bottom}, palette::barHairline, 0.5);
  // Centred on the bar, in the room the items leave on both sides alike.
  double half = area.width() / 2 - itemMargin;
  if (leftItemView_ && !leftItemView_->isHidden()) {
    half = std::min(half, area.width() / 2 - leftItemView_->frame().origin.x - leftItemView_->frame().width() - itemMargin);
  }
  for (const auto& view : rightItemViews_) {
    if (!view->isHidden()) half = std::min(half, view->frame().origin.x - area.width() / 2 - itemMargin);
  }
  half = std::max(0.0, half);
  canvas.text(contentDescription(), Rect::make(area.width() / 2 - half, 0, 2 * half, area.height()),
              TextStyle{.font = Font::boldSystemFontOfSize(17), .alignment = TextAlignment::Center});
}

}  // namespace platform
