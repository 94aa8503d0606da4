#include "platform/kits/StripedProgressBar.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Format.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Layer.h"

namespace platform {

namespace {

constexpr double kProgressAnimationDuration = 0.3;
constexpr Color kTrackColor{0.8, 0.8, 0.82, 1};
constexpr Color kStripeColor{1, 1, 1, 0.3};
constexpr Color kGlossColor{1, 1, 1, 0.3};
// The most bands a gradient of tints is drawn in.
constexpr int kMostGradientBands = 32;

// The colour `fraction` (0 to 1) of the way along `colors`, each next one reached in an equal
// share of the way.
Color colorAlong(const std::vector<Color>& colors, double fraction) {
  if (colors.size() == 1) return colors.front();
  const double place = std::clamp(fraction, 0.0, 1.0) * static_cast<double>(colors.size() - 1);
  const auto index = std::min(static_cast<std::size_t>(place), colors.size() - 2);
  const double t = place - static_cast<double>(index);
  const Color& from = colors[index];
  const Color& to = colors[index + 1];
  const auto mix = [t](double a, double b) { return a + (b - a) * t; };
  return Color{mix(from.red, to.red), mix(from.green, to.green), mix(from.blue, to.blue), mix(from.alpha, to.alpha)};
}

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

void StripedProgressBar::draw(Canvas& canvas) const {
  View::draw(canvas);
  const Rect area = bounds();
  const double height = area.height();
  const double radius = std::min(3.0, height / 2);
  if (!hidesTrack_) canvas.fill(area, kTrackColor, radius);
  const double filled = area.width() * progress_;
  if (filled <= 0 || height <= 0) return;
  const Rect fill = Rect::make(0, 0, filled, height);

  const std::vector<Color> tints = progressTintColors_.empty() ? std::vector<Color>{tintColor()} : progressTintColors_;
  canvas.beginClip(fill);
  if (tints.size() == 1) {
    canvas.fill(fill, tints.front(), radius);
  } else {
    // Across the whole bar, so that a fuller bar shows more of the gradient.
    const int bands = std::clamp(static_cast<int>(area.width() / 2), 1, kMostGradientBands);
    const double band = area.width() / bands;
    for (int index = 0; index * band < filled; ++index) {
      canvas.fill(Rect::make(index * band, 0, band, height), colorAlong(tints, (index + 0.5) / bands));
    }
  }
  if (!hidesStripes_) {
    // Slanted to the right, a stripe as wide as the bar is high in every two.
    for (double x = -height; x < filled; x += 2 * height) {
      canvas.line(Point{x, height}, Point{x + height, 0}, kStripeColor, height / 2);
    }
  }
  if (style_ == StripedProgressBarStyle::Gloss) canvas.fill(Rect::make(0, 0, filled, height / 2), kGlossColor);
  canvas.end();
}

std::string StripedProgressBar::contentDescription() const {
  return format("%.0f%%", progress_ * 100);
}

}  // namespace platform
