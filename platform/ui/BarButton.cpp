/*
 * Draws one bar button item and turns touches into its taps. viewForItem() either hands back the
 * item's custom view or makes a BarButton and records it weakly on the item. draw() picks the
 * title, else the picture, else the system glyph, in the item's current colour. The touch handlers
 * keep held_ in step with whether the touch is over the button, and a touch that ends inside calls
 * tap(), which defers to the item.
 */
#include "platform/ui/BarButton.h"

#include <algorithm>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// Done-style items use the bold 17-point system font, all others the regular one, for both
// measuring and drawing.
Font fontOf(const BarButtonItem& item) {
  return item.style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17);
}

// The platform's glyph of a system item that has no title, drawn around `middle`.
void drawGlyph(Canvas& canvas, BarButtonSystemItem item, Point middle, Color color) {
  // Offsets are in points from `middle`, and every stroke is 1.6 wide.
  const auto line = [&](double x1, double y1, double x2, double y2) {
    canvas.line(Point{middle.x + x1, middle.y + y1}, Point{middle.x + x2, middle.y + y2}, color, 1.6);
  };
  // Add is two crossing 18-point strokes; Trash is a lid, handle, tapered body and two inner
  // strokes; Action is an open box with an upward arrow; Bookmarks is two 8-by-16 outlines with a
  // 2-point gap.
  switch (item) {
    case BarButtonSystemItem::Add:
      line(-9, 0, 9, 0);
      line(0, -9, 0, 9);
      return;
    case BarButtonSystemItem::Trash:
      line(-9, -7, 9, -7);
      line(-3, -10, 3, -10);
      line(-3, -10, -3, -7);
      line(3, -10, 3, -7);
      line(-7, -7, -6, 10);
      line(6, 10, 7, -7);
      line(-6, 10, 6, 10);
      line(-2, -3, -2, 7);
      line(2, -3, 2, 7);
      return;
    case BarButtonSystemItem::Action:
      line(-4, -3, -8, -3);
      line(-8, -3, -8, 10);
      line(-8, 10, 8, 10);
      line(8, 10, 8, -3);
      line(8, -3, 4, -3);
      line(0, -11, 0, 4);
      line(0, -11, -4, -7);
      line(0, -11, 4, -7);
      return;
    case BarButtonSystemItem::Bookmarks:
      canvas.stroke(Rect::make(middle.x - 9, middle.y - 8, 8, 16), color, 1.6, 1);
      canvas.stroke(Rect::make(middle.x + 1, middle.y - 8, 8, 16), color, 1.6, 1);
      return;
    // Titled items are drawn as text before they reach here, and a flexible space shows nothing.
    case BarButtonSystemItem::Done:
    case BarButtonSystemItem::Cancel:
    case BarButtonSystemItem::Edit:
    case BarButtonSystemItem::Save:
    case BarButtonSystemItem::FlexibleSpace:
      return;
  }
}

}  // namespace

BarButton::BarButton(MakeKey key, std::shared_ptr<BarButtonItem> item) : View(key), item_(std::move(item)) {}

std::shared_ptr<View> BarButton::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
  // A custom view is returned unchanged and view_ is not set, since the item's view() already
  // answers with its custom view.
  if (item->customView()) return item->customView();
  auto button = make<BarButton>(item);
  // Kept weakly, so the item does not keep its button alive.
  item->view_ = button;
  return button;
}

void BarButton::tap() { item_->tap(); }

std::string BarButton::contentDescription() const { return item_->description(); }

double BarButton::preferredWidth() const {
  // Items without a title (pictures, glyphs) are always the minimum width.
  if (!item_->title()) return minimumWidth;
  // A title measuring 50 gives 66; one measuring 20 gives 36, which is raised to 44.
  return std::max(minimumWidth, sizeOfText(*item_->title(), fontOf(*item_)).width + 16);
}

void BarButton::draw(Canvas& canvas) const {
  View::draw(canvas);
  // A disabled item is grey whatever its held state; a held one keeps 30% of its colour's alpha.
  Color color = item_->isEnabled() ? tintColor() : palette::inactive;
  if (held_) color.alpha *= 0.3;
  const Rect area = bounds();
  // The title wins over a picture, and a picture wins over a system glyph.
  if (const auto& title = item_->title()) {
    canvas.text(*title, area, TextStyle{.font = fontOf(*item_), .color = color, .alignment = TextAlignment::Center});
    return;
  }
  if (const auto image = item_->image()) {
    // Bar pictures are templates: only their shape counts.
    const Size size = image->size();
    // A 40-high picture in a 44-high bar has 36 to fit, so the scale is 0.9; a 20-high picture
    // keeps scale 1, and a zero height never divides.
    const double scale = size.height > area.height() - 8 && size.height > 0 ? (area.height() - 8) / size.height : 1;
    const Size shown{size.width * scale, size.height * scale};
    // Centred in the button's own coordinates.
    canvas.image(image, Rect::make((area.width() - shown.width) / 2, (area.height() - shown.height) / 2, shown.width,
                                   shown.height),
                 color);
    return;
  }
  if (const auto& systemItem = item_->systemItem()) {
    drawGlyph(canvas, *systemItem, Point{area.width() / 2, area.height() / 2}, color);
  }
}

bool BarButton::isUnder(const Touch& touch) const {
  // The touch's window location is converted into this button's coordinates before the bounds
  // test.
  return pointInside(convertPointFromView(touch.locationInWindow, nullptr));
}

// Not tested against the bounds: a touch that begins here is taken to be over the button.
void BarButton::touchesBegan(const Touch& /*touch*/) { held_ = item_->isEnabled(); }

// Sliding off clears the highlight, and sliding back on restores it.
void BarButton::touchesMoved(const Touch& touch) { held_ = item_->isEnabled() && isUnder(touch); }

void BarButton::touchesEnded(const Touch& touch) {
  held_ = false;
  // The item's tap() still checks whether it is enabled.
  if (isUnder(touch)) tap();
}

void BarButton::touchesCancelled(const Touch& /*touch*/) { held_ = false; }

// The leading space lets it follow the description directly.
std::string BarButton::stateDescription() const { return item_->isEnabled() ? "" : " disabled"; }

}  // namespace platform
