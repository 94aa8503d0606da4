#pragma once

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Button;
class Label;
class View;
}  // namespace platform

// The speed box that both video players show: a rounded, dark box of 90 x 30 points (laid
// out with constraints) holding the speed as "1.00x" between a minus and a plus button.
// Main thread only.
struct KLSpeedControls {
  static constexpr double width = 90;
  static constexpr double height = 30;

  std::shared_ptr<platform::View> box;
  std::shared_ptr<platform::Label> label;
  std::shared_ptr<platform::Button> plusButton;
  std::shared_ptr<platform::Button> minusButton;

  // The label carries `labelTag`; the buttons run `plus` and `minus` when tapped.
  [[nodiscard]] static KLSpeedControls make(int labelTag, std::function<void()> plus, std::function<void()> minus);
  // "%.2fx" of the speed: 1.5 is "1.50x".
  [[nodiscard]] static std::string speedText(double speed);
  // The settings' default speed, at most 2.0, or 1.0 when it is not finite or not above 0: a
  // rate of 0 would keep every video paused.
  [[nodiscard]] static double defaultPlaybackSpeed();
};
