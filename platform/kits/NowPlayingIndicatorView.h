#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace platform {

class Timer;

enum class NowPlayingIndicatorState : std::int64_t { Stopped = 0, Playing = 1, Paused = 2 };

// A few level bars beside a track that say whether it plays: none while stopped, resting low
// while paused, and rising and falling while playing (on the run loop's timer, so on the
// platform's clock). Made with make<NowPlayingIndicatorView>(frame); starts stopped. Main
// thread only.
class NowPlayingIndicatorView : public View {
 public:
  static constexpr std::size_t barCount = 3;

  using View::View;
  ~NowPlayingIndicatorView() override;

  [[nodiscard]] NowPlayingIndicatorState state() const { return state_; }
  void setState(NowPlayingIndicatorState state);

  // The bars' heights as parts of the view's height, left to right: all 0 while stopped.
  [[nodiscard]] const std::array<double, barCount>& barLevels() const { return levels_; }

  // The size the bars need.
  [[nodiscard]] static Size sizeThatFits();
  // Keeps the origin and takes sizeThatFits().
  void sizeToFit();

  // The bars in the tint, standing on the bottom edge at their levels.
  void draw(Canvas& canvas) const override;

 protected:
  // [ stopped| playing| paused]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  void moveBars();

  NowPlayingIndicatorState state_ = NowPlayingIndicatorState::Stopped;
  std::array<double, barCount> levels_{};
  std::uint64_t step_ = 0;
  std::shared_ptr<Timer> timer_;
};

}  // namespace platform
