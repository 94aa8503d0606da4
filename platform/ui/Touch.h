#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger on the screen (on the desktop, the mouse with its button held), as the window
// hands it to the view it began on. A plain value.
struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Point locationInWindow;
};

}  // namespace platform
