#include "platform/ui/Switch.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

Switch::Switch(MakeKey key, Rect frame) : Control(key, frame) {
  // The switch owns this action, so it never outlives the switch.
  addAction(ControlEvent::TouchUpInside, [this] {
    on_ = !on_;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
  });
}

void Switch::setOn(bool on, bool /*animated*/) {
  requireMainThread();
  on_ = on;
}

std::string Switch::stateDescription() const { return (on_ ? " on" : "") + Control::stateDescription(); }

}  // namespace platform
