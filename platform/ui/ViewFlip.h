#pragma once

#include <functional>

#include "platform/base/Date.h"
#include "platform/ui/Layer.h"

namespace platform {

class View;

// Turns `view` over from the left or the right: `change` (a new picture, another subview in
// front) is made at once, and the turn is recorded on the view's layer under "flip" for the
// display to draw for `duration` seconds of the platform's clock. Main thread only.
void flipView(View& view, TransitionSubtype from, TimeInterval duration, const std::function<void()>& change);

}  // namespace platform
