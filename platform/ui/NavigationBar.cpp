#include "platform/ui/NavigationBar.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Palette.h"

namespace platform {

void NavigationBar::setTopItem(std::shared_ptr<NavigationItem> item) {
  requireMainThread();
  topItem_ = std::move(item);
}

std::string NavigationBar::contentDescription() const {
  if (!topItem_) return {};
  return topItem_->title().value_or("");
}

void NavigationBar::draw(Canvas& canvas) const {
  canvas.fill(bounds(), palette::barBackground);
  const double bottom = bounds().height() - 0.25;
  canvas.line(Point{0, bottom}, Point{bounds().width(), bottom}, palette::barHairline, 0.5);
  canvas.text(contentDescription(), bounds(),
              TextStyle{.font = Font::boldSystemFontOfSize(17), .alignment = TextAlignment::Center});
}

}  // namespace platform
