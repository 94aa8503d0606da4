#pragma once

#include <optional>

#include "platform/ui/Geometry.h"

namespace platform {

class View;
class Window;

namespace display_detail {

// Where a native widget standing for `view` shows in `window`, in the window's coordinates;
// none while it should not show: the view is outside the window, it or a view around it is
// hidden or transparent, it has no area, or a view drawn in front of it (an alert, a
// presented screen, a popover) covers any part of it, since the native widget would hide
// that view. Main thread.
[[nodiscard]] std::optional<Rect> nativeViewPlace(const View& view, const Window& window);

}  // namespace display_detail
}  // namespace platform
