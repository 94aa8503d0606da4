#include "platform/ui/ConstraintSolver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace platform::ui_detail {

namespace {

enum class Axis { Horizontal, Vertical };
// What an attribute fixes on its axis.
enum class Slot { LeadingEdge, TrailingEdge, Center, Size };
constexpr std::size_t slotCount = 4;

struct Placement {
  Axis axis;
  Slot slot;
};

std::optional<Placement> placementOf(LayoutAttribute attribute) {
  switch (attribute) {
    case LayoutAttribute::Left:
    case LayoutAttribute::Leading:
      return Placement{Axis::Horizontal, Slot::LeadingEdge};
    case LayoutAttribute::Right:
    case LayoutAttribute::Trailing:
      return Placement{Axis::Horizontal, Slot::TrailingEdge};
    case LayoutAttribute::CenterX:
      return Placement{Axis::Horizontal, Slot::Center};
    case LayoutAttribute::Width:
      return Placement{Axis::Horizontal, Slot::Size};
    case LayoutAttribute::Top:
      return Placement{Axis::Vertical, Slot::LeadingEdge};
    case LayoutAttribute::Bottom:
      return Placement{Axis::Vertical, Slot::TrailingEdge};
    case LayoutAttribute::CenterY:
      return Placement{Axis::Vertical, Slot::Center};
    case LayoutAttribute::Height:
      return Placement{Axis::Vertical, Slot::Size};
    case LayoutAttribute::NotAnAttribute:
      break;
  }
  return std::nullopt;
}

// The value of `attribute` for a rectangle.
std::optional<double> valueOf(const Rect& rect, LayoutAttribute attribute) {
  const auto placement = placementOf(attribute);
  if (!placement) return std::nullopt;
  const bool horizontal = placement->axis == Axis::Horizontal;
  const double origin = horizontal ? rect.origin.x : rect.origin.y;
  const double size = horizontal ? rect.width() : rect.height();
  switch (placement->slot) {
    case Slot::LeadingEdge:
      return origin;
    case Slot::TrailingEdge:
      return origin + size;
    case Slot::Center:
      return origin + size / 2;
    case Slot::Size:
      return size;
  }
  return std::nullopt;
}

// Outermost first, `view` last.
std::vector<std::shared_ptr<const View>> pathFromRoot(const View& view) {
  std::vector<std::shared_ptr<const View>> path;
  for (std::shared_ptr<const View> step = view.shared_from_this(); step; step = step->superview()) {
    path.push_back(step);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

// Where the origin of `view`'s bounds lies in the coordinates of the outermost view above it.
Point originInRoot(const View& view) {
  Point origin;
  for (const auto& step : pathFromRoot(view)) {
    origin.x += step->frame().origin.x;
    origin.y += step->frame().origin.y;
  }
  return origin;
}

// `rect`, given in `from`'s coordinates, in `to`'s. Both are in one hierarchy.
Rect convertRect(Rect rect, const View& from, const View& to) {
  const Point fromOrigin = originInRoot(from);
  const Point toOrigin = originInRoot(to);
  rect.origin.x += fromOrigin.x - toOrigin.x;
  rect.origin.y += fromOrigin.y - toOrigin.y;
  return rect;
}

// Whether `front` is drawn over `back`: at their common ancestor, its branch comes later
// among the subviews.
bool isInFrontOf(const View& front, const View& back) {
  const auto frontPath = pathFromRoot(front);
  const auto backPath = pathFromRoot(back);
  if (frontPath.front() != backPath.front()) return false;
  std::size_t depth = 1;
  while (depth < frontPath.size() && depth < backPath.size() && frontPath[depth] == backPath[depth]) ++depth;
  // One is inside the other: a subview is drawn over its superview.
  if (depth == frontPath.size() || depth == backPath.size()) return frontPath.size() > backPath.size();
  const auto& siblings = frontPath[depth - 1]->subviews();
  const auto indexOf = [&siblings](const std::shared_ptr<const View>& view) {
    return std::find(siblings.begin(), siblings.end(), view) - siblings.begin();
  };
  return indexOf(frontPath[depth]) > indexOf(backPath[depth]);
}

bool isBar(const View& view) {
  return dynamic_cast<const NavigationBar*>(&view) != nullptr || dynamic_cast<const TabBar*>(&view) != nullptr;
}

void collectBars(const std::shared_ptr<const View>& view, std::vector<std::shared_ptr<const View>>& bars) {
  if (view->isHidden()) return;
  if (isBar(*view)) bars.push_back(view);
  for (const auto& subview : view->subviews()) collectBars(subview, bars);
}

// An item's rectangle in `space`'s coordinates; none once its view is gone.
std::optional<Rect> rectOf(const LayoutItem& item, const View& space) {
  const auto view = item.view();
  if (!view) return std::nullopt;
  Rect rect = view->bounds();
  if (item.isSafeAreaLayoutGuide()) {
    const EdgeInsets insets = view->safeAreaInsets();
    rect = Rect::make(insets.left, insets.top, std::max(0.0, rect.width() - insets.left - insets.right),
                      std::max(0.0, rect.height() - insets.top - insets.bottom));
  }
  return convertRect(rect, *view, space);
}

// What one view's constraints fix on each axis, in its superview's coordinates.
class Fixes {
 public:
  explicit Fixes(const View& view, std::vector<std::string>& conflicts) : view_(view), conflicts_(conflicts) {}

  void fix(Placement placement, double value, const LayoutConstraint& constraint) {
    auto& slot = slots_[static_cast<std::size_t>(placement.axis)][static_cast<std::size_t>(placement.slot)];
    if (!slot) {
      slot = value;
      return;
    }
    if (std::abs(*slot - value) > 1e-9) {
      conflicts_.push_back("conflicting constraints on " + view_.typeName() + ": " + constraint.description() +
                           " asks for " + describe(value) + ", kept " + describe(*slot));
    }
  }

  // The frame these fixes give, starting from `frame`.
  [[nodiscard]] Rect apply(Rect frame) const {
    resolve(Axis::Horizontal, frame.origin.x, frame.size.width);
    resolve(Axis::Vertical, frame.origin.y, frame.size.height);
    return frame;
  }

 private:
  void resolve(Axis axis, double& origin, double& size) const {
    const auto& slots = slots_[static_cast<std::size_t>(axis)];
    const auto& leading = slots[static_cast<std::size_t>(Slot::LeadingEdge)];
    const auto& trailing = slots[static_cast<std::size_t>(Slot::TrailingEdge)];
    const auto& center = slots[static_cast<std::size_t>(Slot::Center)];
    const auto& fixedSize = slots[static_cast<std::size_t>(Slot::Size)];
    if (fixedSize) {
      size = *fixedSize;
    } else if (leading && trailing) {
      size = *trailing - *leading;
    } else if (leading && center) {
      size = 2 * (*center - *leading);
    } else if (trailing && center) {
      size = 2 * (*trailing - *center);
    }
    if (leading) {
      origin = *leading;
    } else if (trailing) {
      origin = *trailing - size;
    } else if (center) {
      origin = *center - size / 2;
    }
  }

  const View& view_;
  std::vector<std::string>& conflicts_;
  std::array<std::array<std::optional<double>, slotCount>, 2> slots_;
};

// Adds what `constraint` fixes of `view`, when it ties `view` itself (not its safe area) to
// something outside it.
void addFix(Fixes& fixes, const View& view, const View& space, const LayoutConstraint& constraint) {
  const auto isView = [&view](const LayoutItem& item) {
    return !item.isSafeAreaLayoutGuide() && item.view().get() == &view;
  };
  const bool viewIsFirst = isView(constraint.firstItem());
  const bool viewIsSecond = constraint.secondItem() && isView(*constraint.secondItem());
  if (viewIsFirst == viewIsSecond) return;  // neither, or the view against itself
  const auto& other = viewIsFirst ? constraint.secondItem() : std::optional<LayoutItem>(constraint.firstItem());
  // A view inside this one is placed by it, not the other way round.
  if (other) {
    const auto otherView = other->view();
    if (!otherView || otherView->isDescendantOfView(view)) return;
  }
  const auto placement = placementOf(viewIsFirst ? constraint.firstAttribute() : constraint.secondAttribute());
  if (!placement) return;

  const auto otherAttribute = viewIsFirst ? constraint.secondAttribute() : constraint.firstAttribute();
  std::optional<double> otherValue;
  if (other) {
    if (const auto rect = rectOf(*other, space)) otherValue = valueOf(*rect, otherAttribute);
    if (!otherValue) return;
  }
  const double multiplier = constraint.multiplier();
  const double constant = constraint.constant();
  if (viewIsFirst) {
    fixes.fix(*placement, otherValue ? multiplier * *otherValue + constant : constant, constraint);
  } else if (multiplier != 0) {
    fixes.fix(*placement, (*otherValue - constant) / multiplier, constraint);
  }
}

// Places `view` by its constraints; whether its frame changed.
bool placeByConstraints(View& view, const View& superview, std::vector<std::string>& conflicts) {
  Fixes fixes(view, conflicts);
  // The constraints that tie a view are kept by it or by one of its ancestors.
  for (std::shared_ptr<const View> keeper = view.shared_from_this(); keeper; keeper = keeper->superview()) {
    for (const auto& constraint : keeper->constraints()) addFix(fixes, view, superview, *constraint);
  }
  const Rect frame = fixes.apply(view.frame());
  if (frame == view.frame()) return false;
  view.setFrame(frame);
  return true;
}

}  // namespace

void placeConstrainedSubviews(View& superview) {
  std::vector<std::shared_ptr<View>> constrained;
  for (const auto& subview : superview.subviews()) {
    if (!subview->translatesAutoresizingMaskIntoConstraints()) constrained.push_back(subview);
  }
  // A sibling placed later in a round may move one placed earlier; each round settles at
  // least one more link of such a chain. Only the last round's conflicts are real.
  std::vector<std::string> conflicts;
  for (std::size_t round = 0; round <= constrained.size(); ++round) {
    conflicts.clear();
    bool changed = false;
    for (const auto& view : constrained) changed = placeByConstraints(*view, superview, conflicts) || changed;
    if (!changed) break;
  }
  for (const auto& conflict : conflicts) logMessage(conflict);
}

EdgeInsets safeAreaInsets(const View& view) {
  EdgeInsets insets;
  const auto window = view.window();
  if (!window) return insets;
  const Rect area = convertRect(view.bounds(), view, *window);
  const double areaTop = area.origin.y;
  const double areaBottom = area.origin.y + area.height();
  std::vector<std::shared_ptr<const View>> bars;
  collectBars(window, bars);
  for (const auto& bar : bars) {
    if (bar->isDescendantOfView(view) || view.isDescendantOfView(*bar) || !isInFrontOf(*bar, view)) continue;
    Rect barArea = convertRect(bar->bounds(), *bar, *window);
    // A bar resting below the status bar covers the status bar's band with it.
    if (barArea.origin.y > 0 && barArea.origin.y <= statusBarHeight) {
      barArea.size.height += barArea.origin.y;
      barArea.origin.y = 0;
    }
    const double top = std::max(areaTop, barArea.origin.y);
    const double bottom = std::min(areaBottom, barArea.origin.y + barArea.height());
    const double left = std::max(area.origin.x, barArea.origin.x);
    const double right = std::min(area.origin.x + area.width(), barArea.origin.x + barArea.width());
    if (bottom <= top || right <= left) continue;
    if (top <= areaTop) insets.top = std::max(insets.top, bottom - areaTop);
    if (bottom >= areaBottom) insets.bottom = std::max(insets.bottom, areaBottom - top);
  }
  return insets;
}

}  // namespace platform::ui_detail
