/*
 * Tracks whether the spinner is refreshing. A program sets this directly, while a person's pull
 * also sends value-changed, once per refresh.
 */
#include "platform/ui/RefreshControl.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

void RefreshControl::beginRefreshing() {
  requireMainThread();
  refreshing_ = true;
}

void RefreshControl::endRefreshing() {
  requireMainThread();
  refreshing_ = false;
}

void RefreshControl::pullToRefresh() {
  requireMainThread();
  if (refreshing_ || !isEnabled()) return;
  refreshing_ = true;
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

std::string RefreshControl::stateDescription() const {
  // The refreshing mark comes before the control's own state text.
  return (refreshing_ ? " refreshing" : "") + Control::stateDescription();
}

}  // namespace platform
