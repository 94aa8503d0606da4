#include "platform/kits/MarqueeLabel.h"

#include <cmath>

#include "platform/base/Clock.h"

namespace platform {

namespace {

// An average glyph of the system font is a little over half as wide as the font is high.
constexpr double averageGlyphWidth = 0.55;

}  // namespace

double MarqueeLabel::textWidth() const {
  std::size_t characters = 0;
  for (const char byte : text()) {
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++characters;
  }
  return static_cast<double>(characters) * font().pointSize * averageGlyphWidth;
}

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

}  // namespace platform
