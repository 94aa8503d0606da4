/*
 * Draws a two-state switch and flips it on a person's tap. The constructor hooks the flip to
 * touch-up-inside, and that handler then sends value-changed; setOn sets the state quietly. draw
 * keeps the track at the default size, centred, with the knob inset by the rim.
 */
#include "platform/ui/Switch.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

constexpr Color offRim{0.9, 0.9, 0.9, 1};
constexpr Color knobRim{0, 0, 0, 0.15};
constexpr double rimWidth = 1.5;

}  // namespace

Switch::Switch(MakeKey key, Rect frame) : Control(key, frame) {
  // The switch owns this action, so it never outlives the switch.
  addAction(ControlEvent::TouchUpInside, [this] {
    // Flipped before sending, so value-changed handlers read the new state.
    on_ = !on_;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
  });
}

void Switch::setOn(bool on, bool /*animated*/) {
  requireMainThread();
  on_ = on;
}

void Switch::draw(Canvas& canvas) const {
  View::draw(canvas);
  // The track at the switch's own size, centred in a larger frame.
  const Rect area = bounds();
  // A smaller frame shrinks the track and a larger one centres it: a 71×41 frame puts the 51×31
  // track at (10, 5).
  const double width = std::min(area.width(), defaultSize.width);
  const double height = std::min(area.height(), defaultSize.height);
  const Rect track = Rect::make((area.width() - width) / 2, (area.height() - height) / 2, width, height);
  const double radius = height / 2;
  // Paired with the end() at the bottom under the same test, so each begun layer is closed.
  if (!isEnabled()) canvas.beginOpacity(0.5);
  if (on_) {
    canvas.fill(track, onTint, radius);
  } else {
    canvas.fill(track, Color::white(), radius);
    canvas.stroke(track, offRim, rimWidth, radius);
  }
  // The knob is inset by the rim on every side: 31 − 3 = 28.
  const double knob = height - 2 * rimWidth;
  // On, the knob's left edge is 51 − 1.5 − 28 = 21.5 points into the track; off, 1.5.
  const double knobX = on_ ? track.origin.x + width - rimWidth - knob : track.origin.x + rimWidth;
  const Rect knobRect = Rect::make(knobX, track.origin.y + rimWidth, knob, knob);
  canvas.fill(knobRect, Color::white(), knob / 2);
  canvas.stroke(knobRect, knobRim, 0.5, knob / 2);
  if (!isEnabled()) canvas.end();
}

std::string Switch::stateDescription() const { return (on_ ? " on" : "") + Control::stateDescription(); }

}  // namespace platform
