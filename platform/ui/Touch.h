#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

// One finger on the screen (on the desktop, the mouse with its button held), as the window
// hands it to the view it began on. A plain value.
struct Touch {
  TouchPhase phase = TouchPhase::Began;
  Point locationInWindow;
  // 1 for a tap, 2 for the second tap of a double tap (a double click), and so on.
  int tapCount = 1;
};

}  // namespace platform
