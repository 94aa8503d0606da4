/*
 * Records each draw call as a command, moving rectangles, points and rotation centres from the
 * current origin onto canvas coordinates, so the command list alone says where everything lands.
 * Clips, fades and turns are stored as begin and end markers; pairing them is left to the callers.
 * draw() replays another canvas's commands, shifted by this origin plus an offset, and carries
 * over its next-frame request.
 */
#include "platform/ui/Canvas.h"

#include <type_traits>
#include <utility>

namespace platform {

// Only the origin moves; width and height pass through. With origin (10, 20), the rectangle (5, 5,
// 30, 40) becomes (15, 25, 30, 40).
Rect Canvas::onCanvas(Rect rect) const {
  return Rect::make(rect.origin.x + origin_.x, rect.origin.y + origin_.y, rect.width(), rect.height());
}

void Canvas::fill(Rect rect, Color color, double cornerRadius) {
  commands_.emplace_back(Fill{onCanvas(rect), color, cornerRadius});
}

void Canvas::stroke(Rect rect, Color color, double lineWidth, double cornerRadius) {
  commands_.emplace_back(Stroke{onCanvas(rect), color, lineWidth, cornerRadius});
}

void Canvas::line(Point from, Point to, Color color, double width) {
  const Point shift = origin_;
  commands_.emplace_back(
      Line{Point{from.x + shift.x, from.y + shift.y}, Point{to.x + shift.x, to.y + shift.y}, color, width});
}

void Canvas::text(std::string text, Rect rect, const TextStyle& style) {
  if (text.empty()) return;
  commands_.emplace_back(Text{onCanvas(rect), std::move(text), style});
}

void Canvas::image(std::shared_ptr<const Image> image, Rect rect, std::optional<Color> tint) {
  if (!image) return;
  commands_.emplace_back(Picture{onCanvas(rect), std::move(image), tint});
}

void Canvas::beginClip(Rect rect) { commands_.emplace_back(BeginClip{onCanvas(rect)}); }

void Canvas::beginOpacity(double alpha) { commands_.emplace_back(BeginOpacity{alpha}); }

// Only the centre is shifted; the angle is the same from any origin.
void Canvas::beginRotation(double angle, Point centre) {
  commands_.emplace_back(BeginRotation{Point{centre.x + origin_.x, centre.y + origin_.y}, angle});
}

void Canvas::end() { commands_.emplace_back(End{}); }

void Canvas::draw(const Canvas& drawing, Point at) {
  const Point shift{origin_.x + at.x, origin_.y + at.y};
  const auto moved = [shift](Rect rect) {
    return Rect::make(rect.origin.x + shift.x, rect.origin.y + shift.y, rect.width(), rect.height());
  };
  // Each command is taken by value, so shifting it leaves the source canvas's list untouched.
  for (auto command : drawing.commands_) {
    std::visit(
        [&](auto& drawn) {
          using Drawn = std::decay_t<decltype(drawn)>;
          if constexpr (std::is_same_v<Drawn, Line>) {
            drawn.from = Point{drawn.from.x + shift.x, drawn.from.y + shift.y};
            drawn.to = Point{drawn.to.x + shift.x, drawn.to.y + shift.y};
          } else if constexpr (std::is_same_v<Drawn, BeginRotation>) {
            drawn.centre = Point{drawn.centre.x + shift.x, drawn.centre.y + shift.y};
          } else if constexpr (requires { drawn.rect; }) {
            drawn.rect = moved(drawn.rect);
          }
        },
        command);
    commands_.push_back(std::move(command));
  }
  // This only raises the flag: a source that wants no frame never clears a request already made
  // here.
  if (drawing.wantsNextFrame_) wantsNextFrame_ = true;
}

}  // namespace platform
