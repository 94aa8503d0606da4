#pragma once

#include "platform/media/Bitmap.h"

namespace platform {

class View;

// Draws `view` and the views inside it as the window would show them, with no display at
// all: its bounds at one pixel per point, over a transparent ground. Main thread only.
[[nodiscard]] Bitmap renderView(const View& view);

}  // namespace platform
