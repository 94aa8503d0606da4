/*
 * Animates a small level meter through three states. setState stops any timer and sets the bar
 * levels: zero while stopped, the resting level while paused, and while playing a timer repeats
 * every tenth of a second. Each tick advances step_ and recomputes every bar from its own sine
 * wave. draw stands the bars on the bottom edge in the tint and asks for another frame while
 * playing.
 */
#include "platform/kits/NowPlayingIndicatorView.h"

#include <cmath>

#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Canvas.h"

namespace platform {

namespace {

constexpr double barWidth = 3;
constexpr double barGap = 2;
constexpr double height = 12;
constexpr double restingLevel = 0.2;
constexpr double frameInterval = 0.1;

}  // namespace

NowPlayingIndicatorView::~NowPlayingIndicatorView() {
  // Stops the repeating timer so that it does not fire after the view is gone.
  if (timer_) timer_->invalidate();
}

void NowPlayingIndicatorView::setState(NowPlayingIndicatorState state) {
  requireMainThread();
  // Setting the same state again is a no-op, so the timer and the wave do not restart.
  if (state == state_) return;
  state_ = state;
  if (timer_) timer_->invalidate();
  timer_.reset();
  switch (state) {
    case NowPlayingIndicatorState::Stopped:
      levels_.fill(0);
      break;
    case NowPlayingIndicatorState::Paused:
      levels_.fill(restingLevel);
      break;
    case NowPlayingIndicatorState::Playing:
      // Moves the bars at once, so they do not sit at their stopped or paused heights until the
      // first tick.
      moveBars();
      // The timer holds only a weak reference, so it never keeps the view alive; shared_from_this
      // requires that a shared_ptr already owns the view.
      timer_ = Timer::scheduledTimer(frameInterval, Timer::Repeats::Yes,
                                     [weak = std::weak_ptr(std::static_pointer_cast<NowPlayingIndicatorView>(
                                          shared_from_this()))](Timer&) {
                                       if (const auto view = weak.lock()) view->moveBars();
                                     });
      break;
  }
}

// Each bar follows its own wave, out of step with its neighbours.
void NowPlayingIndicatorView::moveBars() {
  ++step_;
  for (std::size_t bar = 0; bar < barCount; ++bar) {
    // Bar 0 advances 0.7 radians per step, bar 1 advances 1.05 and bar 2 advances 1.4, so the bars
    // drift out of step.
    const double phase = static_cast<double>(step_) * (0.7 + 0.35 * static_cast<double>(bar));
    // Maps the sine's range of -1 to 1 onto restingLevel to 1; for example, a sine of 0 gives 0.2
    // + 0.8 * 0.5 = 0.6.
    levels_[bar] = restingLevel + (1 - restingLevel) * (0.5 + 0.5 * std::sin(phase));
  }
}

Size NowPlayingIndicatorView::sizeThatFits() {
  // Three bars 3 wide plus two gaps of 2 give 13 by 12 points.
  return Size{barCount * barWidth + (barCount - 1) * barGap, height};
}

void NowPlayingIndicatorView::sizeToFit() { setFrame(Rect{frame().origin, sizeThatFits()}); }

void NowPlayingIndicatorView::draw(Canvas& canvas) const {
  View::draw(canvas);
  // The timer moves the bars between frames.
  if (state_ == NowPlayingIndicatorState::Playing) canvas.requestNextFrame();
  const double full = bounds().height();
  for (std::size_t bar = 0; bar < barCount; ++bar) {
    const double barHeight = full * levels_[bar];
    if (barHeight <= 0) continue;
    canvas.fill(Rect::make(static_cast<double>(bar) * (barWidth + barGap), full - barHeight, barWidth, barHeight),
                tintColor());
  }
}

std::string NowPlayingIndicatorView::stateDescription() const {
  switch (state_) {
    case NowPlayingIndicatorState::Stopped:
      return " stopped";
    case NowPlayingIndicatorState::Playing:
      return " playing";
    case NowPlayingIndicatorState::Paused:
      return " paused";
  }
  return {};
}

}  // namespace platform
