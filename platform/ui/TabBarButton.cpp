/*
 * Draws one tab from its item, reading the title, images and badge on each draw. Only the tag is
 * copied from the item, once, at construction. The selected flag set by the bar chooses the
 * selected image and the tint, and a non-empty badge adds a pill over the image's upper right.
 */
#include "platform/ui/TabBarButton.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/TextMetrics.h"

namespace platform {

TabBarButton::TabBarButton(MakeKey key, std::shared_ptr<TabBarItem> item) : View(key), item_(std::move(item)) {
  setTag(item_->tag());
}

void TabBarButton::setSelected(bool selected) {
  requireMainThread();
  selected_ = selected;
}

std::string TabBarButton::contentDescription() const { return item_->title(); }

void TabBarButton::draw(Canvas& canvas) const {
  constexpr double imageSide = 30;
  const double middle = bounds().width() / 2;
  auto image = item_->image();
  // Without a selected image, the normal image serves both states.
  if (selected_ && item_->selectedImage()) image = item_->selectedImage();
  canvas.image(image, Rect::make(middle - imageSide / 2, 3, imageSide, imageSide));
  // The title takes a 13-point row at y 34, under the image that spans y 3 to 33.
  canvas.text(item_->title(), Rect::make(0, 34, bounds().width(), 13),
              TextStyle{.font = Font::systemFontOfSize(10),
                        .color = selected_ ? tintColor() : palette::inactive,
                        .alignment = TextAlignment::Center});

  const auto& badge = item_->badgeValue();
  // A missing or empty badge draws no pill.
  if (!badge || badge->empty()) return;
  // A pill at the image's top right corner, as wide as its text needs.
  const Font badgeFont = Font::systemFontOfSize(13);
  constexpr double badgeHeight = 18;
  // Padded 5 points on each side, but never narrower than it is tall, so a one-digit badge is a
  // circle; text 20 wide gives 30.
  const double badgeWidth = std::max(badgeHeight, sizeOfText(*badge, badgeFont).width + 10);
  // Starting 6 points right of centre, with the image spanning ±15, the pill overlaps the image's
  // top right.
  const Rect pill = Rect::make(middle + 6, 1, badgeWidth, badgeHeight);
  canvas.fill(pill, palette::badge, badgeHeight / 2);
  canvas.text(*badge, pill, TextStyle{.font = badgeFont, .color = Color::white(), .alignment = TextAlignment::Center});
}

std::string TabBarButton::stateDescription() const {
  std::string state;
  if (selected_) state += " selected";
  // An empty badge is still listed here, though draw skips it.
  if (const auto& badge = item_->badgeValue()) state += " badge=\"" + *badge + "\"";
  return state;
}

}  // namespace platform
