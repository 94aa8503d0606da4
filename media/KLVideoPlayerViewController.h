#pragma once

#include <memory>
#include <string>

#include "platform/base/URL.h"
#include "platform/kits/VideoPlayer.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

// The full-screen player of one video file, with a speed box (minus, speed, plus) in the
// bottom controls. Each screen starts at the settings' default speed (1.0 when that is not a
// positive number) and never changes the setting; the chosen speed is imposed again whenever
// playback starts. Done dismisses the screen, which lets go of its player, so nothing plays
// on; the end of the video leaves it open. Presented modally by the viewer menu, which then
// calls playURL(). Main thread only.
class KLVideoPlayerViewController : public platform::ViewController, public platform::kits::VideoPlayerDelegate {
 public:
  static constexpr int speedLabelTag = 65433321;
  static constexpr double controlsVisibleInterval = 10;

  using ViewController::ViewController;

  void playURL(const platform::URL& url);
  // The title is not shown.
  void playURL(const platform::URL& url, const std::string& title);
  // Applies the speed to the player, shows it and keeps the controls up 10 s more.
  void setPlaybackSpeed(double speed);
  void didTapPlus();
  void didTapMinus();
  void didTapPrevious();

  [[nodiscard]] double currentPlaybackSpeed() const { return currentPlaybackSpeed_; }
  [[nodiscard]] const std::shared_ptr<platform::kits::VideoPlayer>& player() const { return player_; }
  [[nodiscard]] const std::shared_ptr<platform::View>& speedControlsView() const { return speedControlsView_; }
  [[nodiscard]] const std::shared_ptr<platform::Label>& speedLabel() const { return speedLabel_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& plusButton() const { return plusButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& minusButton() const { return minusButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& previousButton() const { return previousButton_; }

  [[nodiscard]] bool prefersStatusBarHidden() const { return true; }
  // Places the speed box at the bottom overlay's right end.
  [[nodiscard]] bool shouldAutorotate();

  void viewDidLoad() override;

  void didChangeStateFrom(platform::kits::VideoPlayer& player, platform::kits::VideoPlayerState formerState) override;
  void didReceiveControlEvent(platform::kits::VideoPlayer& player,
                              platform::kits::VideoPlayerControlEvent event) override;

 private:
  void buildSpeedControls();

  double currentPlaybackSpeed_ = 1;
  std::shared_ptr<platform::kits::VideoPlayer> player_;
  std::shared_ptr<platform::View> speedControlsView_;
  std::shared_ptr<platform::Label> speedLabel_;
  std::shared_ptr<platform::Button> plusButton_;
  std::shared_ptr<platform::Button> minusButton_;
  std::shared_ptr<platform::Button> previousButton_;
};
