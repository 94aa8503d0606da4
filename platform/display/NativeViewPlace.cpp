/*
 * Converts the view's bounds to window coordinates, then climbs to the window, refusing the place
 * when a level is not shown or a sibling drawn after it overlaps; the window is checked last.
 */
#include "platform/display/NativeViewPlace.h"

#include <algorithm>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::display_detail {
namespace {

bool shows(const View& view) { return !view.isHidden() && view.alpha() >= 0.01; }

bool overlaps(const Rect& a, const Rect& b) {
  // Strict comparisons: rects that only share an edge, as x 0 to 10 and 10 to 20, do not overlap.
  return std::max(a.origin.x, b.origin.x) < std::min(a.origin.x + a.width(), b.origin.x + b.width()) &&
         std::max(a.origin.y, b.origin.y) < std::min(a.origin.y + a.height(), b.origin.y + b.height());
}

}  // namespace

std::optional<Rect> nativeViewPlace(const View& view, const Window& window) {
  if (view.window().get() != &window) return std::nullopt;
  const Rect place = view.convertRectToView(view.bounds(), nullptr);
  if (place.width() < 1 || place.height() < 1) return std::nullopt;
  for (const View* inner = &view; inner != &window;) {
    if (!shows(*inner)) return std::nullopt;
    const auto outer = inner->superview();
    const auto& siblings = outer->subviews();
    const auto at = std::find_if(siblings.begin(), siblings.end(), [&](const auto& sibling) { return sibling.get() == inner; });
    // Later subviews draw in front, so only siblings after this one are compared.
    for (auto front = at + 1; front < siblings.end(); ++front) {
      if (shows(**front) && overlaps(place, (*front)->convertRectToView((*front)->bounds(), nullptr))) return std::nullopt;
    }
    inner = outer.get();
  }
  if (!shows(window)) return std::nullopt;
  return place;
}

}  // namespace platform::display_detail
