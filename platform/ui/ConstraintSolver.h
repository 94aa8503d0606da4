#pragma once

// Private to platform/ui.

#include "platform/ui/Geometry.h"

namespace platform {
class View;
}

namespace platform::ui_detail {

// Sets the frames of the subviews of `superview` that do not translate their frames into
// constraints, from the active constraints that tie them to views outside themselves (the
// superview, its safe area, siblings, anything in the hierarchy). Per axis, a constraint
// fixes one of the leading edge, the trailing edge, the centre or the size; two of them
// place the view, one moves or resizes it and keeps the rest of the frame. Equal relations
// only, no priorities: when two constraints give the same attribute different values, the
// first one kept wins and the conflict is logged. Siblings that depend on one another are
// solved over a few rounds, in the superview's coordinates as they stand.
void placeConstrainedSubviews(View& superview);

// What View::safeAreaInsets() answers: the parts of the view's bounds that the window's
// shown navigation and tab bars cover, when they are in front of the view and not inside it.
[[nodiscard]] EdgeInsets safeAreaInsets(const View& view);

}  // namespace platform::ui_detail
