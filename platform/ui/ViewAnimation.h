#pragma once

#include <functional>

#include "platform/base/Date.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;

// Runs `changes` as an animation of `duration` seconds of the platform's clock: every frame
// and alpha that `changes` sets on a view goes from its former value to the new one in steps
// over that time (the views hold the value of the moment, as the display draws them), and
// reaches it at the end. A later set of the same view's frame or alpha, by anything, takes
// that part over: the animation leaves it from then on. `completion`, when given, runs on
// the main queue at the end, with true unless every part was taken over. No duration (0 or
// less) sets everything at once. Main thread only.
void animateWithDuration(TimeInterval duration, const std::function<void()>& changes,
                         std::function<void(bool finished)> completion = {});

namespace ui_detail {

// Called by the views before they take a new frame or alpha: what an animation being set up
// records.
void noteAnimatedFrame(View& view, Rect from, Rect to);
void noteAnimatedAlpha(View& view, double from, double to);

}  // namespace ui_detail
}  // namespace platform
