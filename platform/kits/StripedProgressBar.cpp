#include "platform/kits/StripedProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Layer.h"

namespace platform {

namespace {

constexpr double kProgressAnimationDuration = 0.3;

}  // namespace

void StripedProgressBar::setStyle(StripedProgressBarStyle style) {
  requireMainThread();
  style_ = style;
}

void StripedProgressBar::setProgressTintColors(std::vector<Color> colors) {
  requireMainThread();
  progressTintColors_ = std::move(colors);
}

void StripedProgressBar::setHidesStripes(bool hides) {
  requireMainThread();
  hidesStripes_ = hides;
}

void StripedProgressBar::setHidesTrack(bool hides) {
  requireMainThread();
  hidesTrack_ = hides;
}

void StripedProgressBar::setBehavior(StripedProgressBarBehavior behavior) {
  requireMainThread();
  behavior_ = behavior;
}

void StripedProgressBar::setProgress(double progress, bool animated) {
  requireMainThread();
  // A download without a length reports -1, and a size of 0 can give 0/0: both show empty.
  progress_ = std::isnan(progress) ? 0 : std::clamp(progress, 0.0, 1.0);
  if (animated) {
    layer()->addAnimation(Transition{.type = TransitionType::Fade, .duration = kProgressAnimationDuration},
                          progressAnimationKey);
  }
}

std::string StripedProgressBar::contentDescription() const {
  return format("%.0f%%", progress_ * 100);
}

}  // namespace platform
