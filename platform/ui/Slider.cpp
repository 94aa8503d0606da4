#include "platform/ui/Slider.h"

#include <algorithm>

#include "platform/ui/Geometry.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {

float Slider::clamped(float value) const { return std::clamp(value, minimum_, std::max(minimum_, maximum_)); }

void Slider::setValue(float value, bool /*animated*/) {
  requireMainThread();
  value_ = clamped(value);
}

void Slider::setMinimumValue(float minimum) {
  requireMainThread();
  minimum_ = minimum;
  maximum_ = std::max(maximum_, minimum_);
  value_ = clamped(value_);
}

void Slider::setMaximumValue(float maximum) {
  requireMainThread();
  maximum_ = maximum;
  minimum_ = std::min(minimum_, maximum_);
  value_ = clamped(value_);
}

// The track and thumb do not change with the state here: only the normal state's are kept.
void Slider::setThumbImage(std::shared_ptr<Image> image, ControlState state) {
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
  if (!isEnabled() || isHidden()) return;
  tracking_ = true;
  setHighlighted(true);
  sendActionsForControlEvents(ControlEvent::TouchDown);
}

void Slider::dragThumbToValue(float value) {
  requireMainThread();
  if (!tracking_) return;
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

std::string Slider::stateDescription() const {
  return " value=" + describe(value_) + " of " + describe(minimum_) + "..." + describe(maximum_) +
         Control::stateDescription();
}

}  // namespace platform
