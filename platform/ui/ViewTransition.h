#pragma once

#include "platform/base/Date.h"
#include "platform/ui/Canvas.h"

namespace platform {

// How a view that takes another's place comes in, as the platform animates it: a pushed
// screen slides in from the right over the former one, which moves a little left; a popped
// one slides out to the right, uncovering the screen below; a presented screen rises from
// the bottom, or fades in; a dismissed one sinks, or fades out, uncovering the screen under
// it.
enum class TransitionStyle { PushFromRight, PopToRight, CoverFromBottom, UncoverToBottom, FadeIn, FadeOut };

// A transition under way on a view: the picture of what it replaced, and when it began on
// platform::clock's monotonic time. A plain value.
struct ViewTransition {
  // Short: the new content is there at once, the transition only shows how it came.
  static constexpr TimeInterval duration = 0.3;

  TransitionStyle style = TransitionStyle::PushFromRight;
  Canvas outgoing;  // in the view's coordinates
  TimeInterval start = 0;
};

}  // namespace platform
