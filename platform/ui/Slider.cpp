/*
 * Keeps a float value within a minimum-to-maximum range and maps it to and from a thumb position.
 * A drag runs as a small state machine: touchDownOnThumb starts tracking, dragThumbToValue moves
 * the value and sends value-changed, and releaseThumb stops tracking and sends touch-up. The touch
 * overrides feed this state machine through valueAt, the inverse of thumbRect. The value, the
 * range and the pictures are all read by draw.
 */
#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Touch.h"

namespace platform {
namespace {

// Without pictures: a round white thumb on a thin track, tinted left of it.
constexpr Size plainThumbSize{28, 28};
constexpr double plainTrackHeight = 2;

}  // namespace

// The upper bound max(minimum, maximum) keeps std::clamp's lower bound at or below its upper one.
// Example: 0...1 with value 1.5 gives 1.
float Slider::clamped(float value) const { return std::clamp(value, minimum_, std::max(minimum_, maximum_)); }

void Slider::setValue(float value, bool /*animated*/) {
  requireMainThread();
  value_ = clamped(value);
}

void Slider::setMinimumValue(float minimum) {
  requireMainThread();
  minimum_ = minimum;
  // A minimum raised above the maximum drags the maximum up with it: minimum 5 over maximum 1
  // gives 5...5, value 5.
  maximum_ = std::max(maximum_, minimum_);
  value_ = clamped(value_);
}

void Slider::setMaximumValue(float maximum) {
  requireMainThread();
  maximum_ = maximum;
  // A maximum lowered below the minimum pulls the minimum down with it.
  minimum_ = std::min(minimum_, maximum_);
  value_ = clamped(value_);
}

// The track and thumb do not change with the state here: only the normal state's are kept.
void Slider::setThumbImage(std::shared_ptr<Image> image, ControlState state) {
  // Images for any other state are dropped without a word.
  if (state == ControlState::Normal) thumbImage_ = std::move(image);
}

void Slider::setMinimumTrackImage(std::shared_ptr<Image> image, ControlState state) {
  if (state == ControlState::Normal) minimumTrackImage_ = std::move(image);
}

void Slider::setMaximumTrackImage(std::shared_ptr<Image> image, ControlState state) {
  if (state == ControlState::Normal) maximumTrackImage_ = std::move(image);
}

void Slider::touchDownOnThumb() {
  requireMainThread();
  // Tracking stays false here, so the later drag and release calls of this touch are ignored too.
  if (!isEnabled() || isHidden()) return;
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Slider::dragThumbToValue(float value) {
  requireMainThread();
  if (!tracking_) return;
  // Value-changed goes out on every move, even when clamping leaves the value as it was.
  value_ = clamped(value);
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

void Slider::releaseThumb(Release where) {
  requireMainThread();
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  sendActionsForControlEvents(where == Release::Inside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
}

Size Slider::thumbSize() const { return thumbImage_ ? thumbImage_->size() : plainThumbSize; }

Rect Slider::thumbRect() const {
  const Size thumb = thumbSize();
  const double range = maximum_ - minimum_;
  // An empty range puts the thumb at the left instead of dividing by zero.
  const double fraction = range > 0 ? (value_ - minimum_) / range : 0;
  // Example: width 228 and a 28-point thumb give 200 points of travel; value 0.25 in 0...1 puts
  // the thumb at x 50.
  const double travel = std::max(0.0, bounds().width() - thumb.width);
  return Rect::make(travel * fraction, (bounds().height() - thumb.height) / 2, thumb.width, thumb.height);
}

float Slider::valueAt(Point locationInWindow) const {
  const double x = convertPointFromView(locationInWindow, nullptr).x;
  const double travel = bounds().width() - thumbSize().width;
  if (travel <= 0) return value_;
  // The inverse of thumbRect, by the thumb's centre: a finger at x 64 gives (64 − 14) / 200 =
  // 0.25, and fingers past either end clamp to the minimum or the maximum.
  const double fraction = std::clamp((x - thumbSize().width / 2) / travel, 0.0, 1.0);
  return clamped(static_cast<float>(minimum_ + fraction * (maximum_ - minimum_)));
}

void Slider::draw(Canvas& canvas) const {
  View::draw(canvas);
  const Rect thumb = thumbRect();
  // The thumb's centre splits the track into its minimum and maximum sides.
  const double middle = thumb.origin.x + thumb.width() / 2;
  const auto track = [&](const std::shared_ptr<Image>& image, double left, double right, Color plain) {
    // A side with no width, as in a slider narrower than half the thumb, is not drawn.
    if (right <= left) return;
    const double height = image ? image->size().height : plainTrackHeight;
    const Rect rect = Rect::make(left, (bounds().height() - height) / 2, right - left, height);
    if (image) {
      canvas.image(image, rect, image->tintFor(*this));
    } else {
      // A corner radius of half the height gives round ends.
      canvas.fill(rect, plain, height / 2);
    }
  };
  track(minimumTrackImage_, 0, middle, tintColor());
  track(maximumTrackImage_, middle, bounds().width(), palette::separator);
  if (thumbImage_) {
    canvas.image(thumbImage_, thumb, thumbImage_->tintFor(*this));
  } else {
    // A radius of half the width makes the square plain thumb a circle.
    canvas.fill(thumb, Color::white(), thumb.width() / 2);
    canvas.stroke(thumb, palette::separator, 0.5, thumb.width() / 2);
  }
}

void Slider::touchesBegan(const Touch& /*touch*/) { touchDownOnThumb(); }

void Slider::touchesMoved(const Touch& touch) { dragThumbToValue(valueAt(touch.locationInWindow)); }

// isUnder decides whether the lifted finger counts as inside or outside.
void Slider::touchesEnded(const Touch& touch) { releaseThumb(isUnder(touch) ? Release::Inside : Release::Outside); }

// The finger is gone all the same: whoever paused for the drag hears that it ended.
void Slider::touchesCancelled(const Touch& /*touch*/) { releaseThumb(Release::Outside); }

std::string Slider::stateDescription() const {
  return " value=" + describe(value_) + " of " + describe(minimum_) + "..." + describe(maximum_) +
         Control::stateDescription();
}

}  // namespace platform
