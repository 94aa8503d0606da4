/*
 * Records a flip on the view's layer under the key "flip", then applies `change` at once. A null
 * change records only the flip.
 */
#include "platform/ui/ViewFlip.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/View.h"

namespace platform {

void flipView(View& view, TransitionSubtype from, TimeInterval duration, const std::function<void()>& change) {
  requireMainThread();
  view.layer()->addAnimation(Transition{.type = TransitionType::Flip, .subtype = from, .duration = duration}, "flip");
  if (change) change();
}

}  // namespace platform
