/*
 * Keeps enabled and highlighted flags, from which state() picks one ControlState, and a list of
 * actions tagged by event. The touch handlers drive the highlight, which follows whether the
 * finger is over the control; a touch that ends over it becomes tap(), which sends the
 * TouchUpInside actions. A disabled control ignores touches.
 */
#include "platform/ui/Control.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Touch.h"

namespace platform {

void Control::setEnabled(bool enabled) {
  requireMainThread();
  enabled_ = enabled;
}

void Control::setHighlighted(bool highlighted) {
  requireMainThread();
  highlighted_ = highlighted;
}

ControlState Control::state() const {
  // Disabled wins even while highlighted_ is still set, so a control disabled mid-touch reports
  // Disabled.
  if (!enabled_) return ControlState::Disabled;
  return highlighted_ ? ControlState::Highlighted : ControlState::Normal;
}

void Control::addAction(ControlEvent event, std::function<void()> action) {
  requireMainThread();
  // Empty functions are dropped, so sending never calls an empty std::function.
  if (action) actions_.emplace_back(event, std::move(action));
}

void Control::sendActionsForControlEvents(ControlEvent event) {
  requireMainThread();
  // Held, and the list copied: an action may release this control or add actions.
  const auto self = shared_from_this();
  for (const auto& [actionEvent, action] : std::vector(actions_)) {
    if (actionEvent == event) action();
  }
}

void Control::tap() {
  requireMainThread();
  if (!enabled_ || isHidden()) return;
  sendActionsForControlEvents(ControlEvent::TouchUpInside);
}

bool Control::isUnder(const Touch& touch) const {
  return pointInside(convertPointFromView(touch.locationInWindow, nullptr));
}

void Control::touchesBegan(const Touch& /*touch*/) {
  if (enabled_) setHighlighted(true);
}

void Control::touchesMoved(const Touch& touch) {
  if (enabled_) setHighlighted(isUnder(touch));
}

void Control::touchesEnded(const Touch& touch) {
  if (!enabled_) return;
  // The highlight is cleared before the tap, so the actions see the control unhighlighted.
  setHighlighted(false);
  if (isUnder(touch)) tap();
}

void Control::touchesCancelled(const Touch& /*touch*/) {
  if (enabled_) setHighlighted(false);
}

std::string Control::stateDescription() const {
  std::string state;
  // Each part starts with a space: a normal control gives an empty string, and a disabled, held
  // one gives " disabled highlighted".
  if (!enabled_) state += " disabled";
  if (highlighted_) state += " highlighted";
  return state;
}

}  // namespace platform
