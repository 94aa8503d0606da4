/*
 * Lays out a toolbar's item views in one row. setItems() takes down the old views, makes one view
 * per non-null item and lays them out at once. layoutSubviews() adds up the fixed widths, gives
 * each flexible space an equal share of what remains, and places the views left to right, centred
 * vertically.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/BarButton.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Palette.h"

namespace platform {

namespace {

bool isFlexibleSpace(const BarButtonItem& item) { return item.systemItem() == BarButtonSystemItem::FlexibleSpace; }

}  // namespace

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool /*animated*/) {
  requireMainThread();
  for (const auto& view : itemViews_) {
    // Only views still inside this bar are removed; a view that has since moved elsewhere is left
    // where it is.
    if (view->superview().get() == this) view->removeFromSuperview();
  }
  itemViews_.clear();
  // Null items are dropped so that items_ and itemViews_ stay matched index for index.
  std::erase(items, nullptr);
  items_ = std::move(items);
  for (const auto& item : items_) {
    itemViews_.push_back(BarButton::viewForItem(item));
    addSubview(itemViews_.back());
  }
  // At once, so that the new views have their frames before anyone looks.
  setNeedsLayout();
  layoutIfNeeded();
}

void Toolbar::layoutSubviews() {
  const auto widthOf = [this](std::size_t index) {
    if (items_[index]->customView()) return itemViews_[index]->frame().width();
    if (isFlexibleSpace(*items_[index])) return 0.0;
    return static_cast<const BarButton&>(*itemViews_[index]).preferredWidth();
  };
  double fixedWidth = 0;
  std::size_t flexibleSpaces = 0;
  for (std::size_t index = 0; index < items_.size(); ++index) {
    fixedWidth += widthOf(index);
    if (isFlexibleSpace(*items_[index])) ++flexibleSpaces;
  }
  // Example: a bar 320 wide holding items 60 and 80 wide plus two flexible spaces gives each space
  // (320 − 140) / 2 = 90. When the fixed items alone overflow the bar, the spaces get 0.
  const double flexibleWidth =
      flexibleSpaces == 0 ? 0 : std::max(0.0, bounds().width() - fixedWidth) / static_cast<double>(flexibleSpaces);
  double x = 0;
  for (std::size_t index = 0; index < items_.size(); ++index) {
    const double width = isFlexibleSpace(*items_[index]) ? flexibleWidth : widthOf(index);
    // A custom view keeps its own height; every other item takes the bar's full height.
    const double height = items_[index]->customView() ? itemViews_[index]->frame().height() : bounds().height();
    itemViews_[index]->setFrame(Rect::make(x, (bounds().height() - height) / 2, width, height));
    x += width;
  }
}

void Toolbar::draw(Canvas& canvas) const {
  canvas.fill(bounds(), palette::barBackground);
  canvas.line(Point{0, 0.25}, Point{bounds().width(), 0.25}, palette::barHairline, 0.5);
}

}  // namespace platform
