#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/ViewController.h"

namespace platform {

// The size of the sheet a pad shows a form-sheet presentation in.
inline constexpr Size formSheetSize{540, 620};

namespace ui_detail {

// Where the view of a controller presented in `style` by `presenter` (a presentation
// context) goes, in the coordinates of a window of `windowBounds`: the whole window; on a
// pad, a form sheet centred in it (a phone has no room for one and fills the window); the
// presenter's own view's area for the current context.
[[nodiscard]] Rect presentedFrame(ModalPresentationStyle style, ViewController& presenter, Rect windowBounds);
// Whether the window is dimmed around the presented view: around a pad's form sheet.
[[nodiscard]] bool dimsAroundPresentedView(ModalPresentationStyle style);

}  // namespace ui_detail
}  // namespace platform
