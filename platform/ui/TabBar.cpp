/*
 * Keeps the items and one TabBarButton subview per item, rebuilt as a whole by setItems. Selection
 * only marks the buttons; a tap is found by recording the button under the touch's start and
 * firing the tap handler when the touch ends on that same button. Layout gives every button an
 * equal share of the width.
 */
#include "platform/ui/TabBar.h"

#include <utility>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TabBarButton.h"
#include "platform/ui/Touch.h"

namespace platform {

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  requireMainThread();
  // Old buttons leave the view before the vector lets them go, so no stale button stays on screen.
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  items_ = std::move(items);
  // A former index would point into the old items, so selection is cleared.
  selectedIndex_.reset();
  for (const auto& item : items_) {
    buttons_.push_back(make<TabBarButton>(item));
    addSubview(buttons_.back());
  }
  // At once, so that the new buttons have their frames before anyone looks.
  layoutIfNeeded();
}

void TabBar::setSelectedIndex(std::optional<std::size_t> index) {
  requireMainThread();
  if (index && *index >= items_.size()) index.reset();
  selectedIndex_ = index;
  for (std::size_t position = 0; position < buttons_.size(); ++position) {
    // A position never equals an empty optional, so a cleared index deselects every button.
    buttons_[position]->setSelected(position == index);
  }
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  // Example: 320 points and 4 buttons give 80 each, so button 2 starts at x 160.
  const double width = bounds().width() / static_cast<double>(buttons_.size());
  for (std::size_t position = 0; position < buttons_.size(); ++position) {
    buttons_[position]->setFrame(Rect::make(width * static_cast<double>(position), 0, width, bounds().height()));
  }
}


void TabBar::setTapHandler(std::function<void(std::size_t index)> handler) {
  requireMainThread();
  tapHandler_ = std::move(handler);
}

void TabBar::draw(Canvas& canvas) const {
  canvas.fill(bounds(), palette::barBackground);
  // A 0.5-wide line centred at y 0.25 covers exactly the top half point.
  canvas.line(Point{0, 0.25}, Point{bounds().width(), 0.25}, palette::barHairline, 0.5);
}

std::optional<std::size_t> TabBar::buttonIndexAt(const Touch& touch) const {
  const Point point = convertPointFromView(touch.locationInWindow, nullptr);
  for (std::size_t position = 0; position < buttons_.size(); ++position) {
    const Rect frame = buttons_[position]->frame();
    // The window point is moved into each button's own coordinates by subtracting its frame
    // origin.
    if (buttons_[position]->pointInside(Point{point.x - frame.origin.x, point.y - frame.origin.y})) return position;
  }
  return std::nullopt;
}

void TabBar::touchesBegan(const Touch& touch) { pressedIndex_ = buttonIndexAt(touch); }

void TabBar::touchesMoved(const Touch& /*touch*/) {}

void TabBar::touchesEnded(const Touch& touch) {
  // The pressed index is cleared first, so every end leaves no press behind, whether it taps or
  // not.
  const auto pressed = std::exchange(pressedIndex_, std::nullopt);
  // A touch that slid onto another button, or onto none, taps nothing.
  if (!pressed || buttonIndexAt(touch) != pressed || !tapHandler_) return;
  // Copied: the handler may replace itself (new items, a new controller).
  const auto handler = tapHandler_;
  handler(*pressed);
}

// A cancelled touch forgets the press without tapping.
void TabBar::touchesCancelled(const Touch& /*touch*/) { pressedIndex_.reset(); }

}  // namespace platform
