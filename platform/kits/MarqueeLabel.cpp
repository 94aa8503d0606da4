#include "platform/kits/MarqueeLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/TextMetrics.h"

namespace platform {

namespace {

// The fade is drawn as steps of this width, each a little more opaque than the one before.
constexpr double fadeStep = 2;

}  // namespace

double MarqueeLabel::textWidth() const { return sizeOfText(text(), font()).width; }

double MarqueeLabel::scrollOffset() const {
  const TimeInterval now = clock::monotonicNow();
  if (scrolledText_ != text()) {
    scrolledText_ = text();
    startTime_ = now;
  }
  if (!isScrolling() || rate_ <= 0) return 0;
  const double elapsed = now - startTime_ - animationDelay_;
  if (elapsed <= 0) return 0;
  return std::fmod(elapsed * rate_, textWidth() + gap);
}

void MarqueeLabel::draw(Canvas& canvas) const {
  if (!isScrolling()) {
    Label::draw(canvas);
    return;
  }
  View::draw(canvas);
  canvas.requestNextFrame();
  const Rect area = bounds();
  const double width = textWidth();
  const double offset = scrollOffset();
  // Set in a line a little wider than the text, so that none of it is cut with an ellipsis.
  const TextStyle style{font(), textColor(), TextAlignment::Left, 1, LineBreakMode::TruncatingTail};
  const auto drawPasses = [&] {
    for (double x = -offset; x < area.width(); x += width + gap) {
      canvas.text(text(), Rect::make(x, 0, std::ceil(width) + 1, area.height()), style);
    }
  };
  const double fade = std::min(fadeLength_, area.width() / 2);
  canvas.beginClip(Rect::make(fade, 0, area.width() - 2 * fade, area.height()));
  drawPasses();
  canvas.end();
  for (double step = 0; step < fade; step += fadeStep) {
    const double stepWidth = std::min(fadeStep, fade - step);
    const double opacity = (step + stepWidth / 2) / fade;
    for (const double x : {step, area.width() - step - stepWidth}) {
      canvas.beginClip(Rect::make(x, 0, stepWidth, area.height()));
      canvas.beginOpacity(opacity);
      drawPasses();
      canvas.end();
      canvas.end();
    }
  }
}

}  // namespace platform
