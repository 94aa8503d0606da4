#pragma once

#include <string>

#include "platform/base/Date.h"
#include "platform/ui/Label.h"

namespace platform {

// A one-line label whose text, when too wide for it, scrolls continuously to the left and
// comes round again, after a start delay, at a rate in points per second of the platform's
// clock: drawn whole (never cut with an ellipsis), faded out over the fade length at both
// edges, and drawn again at every frame while it scrolls. A text that fits stays still and
// is drawn as a label draws it. A new text starts over. Made with make<MarqueeLabel>(frame).
// Main thread only.
class MarqueeLabel : public Label {
 public:
  // The room between the end of the text and its next pass.
  static constexpr double gap = 20;

  using Label::Label;

  [[nodiscard]] TimeInterval animationDelay() const { return animationDelay_; }
  void setAnimationDelay(TimeInterval delay) { animationDelay_ = delay; }
  [[nodiscard]] double fadeLength() const { return fadeLength_; }
  void setFadeLength(double length) { fadeLength_ = length; }
  // Points per second.
  [[nodiscard]] double rate() const { return rate_; }
  void setRate(double rate) { rate_ = rate; }

  // The width the text takes in the label's font, as it is drawn.
  [[nodiscard]] double textWidth() const;
  [[nodiscard]] bool isScrolling() const { return textWidth() > bounds().width(); }
  // How far the text has moved left by now: 0 while it fits or while the delay runs.
  [[nodiscard]] double scrollOffset() const;

  // The text at its offset, and again after the gap, while it scrolls.
  void draw(Canvas& canvas) const override;

 private:
  TimeInterval animationDelay_ = 0;
  double fadeLength_ = 0;
  double rate_ = 30;
  // The text the scrolling started with, and when.
  mutable std::string scrolledText_;
  mutable TimeInterval startTime_ = 0;
};

}  // namespace platform
