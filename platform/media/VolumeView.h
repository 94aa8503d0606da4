#pragma once

#include <memory>
#include <string>

#include "platform/runtime/Subscription.h"
#include "platform/ui/View.h"

namespace platform {

class Button;
class Slider;

// The app's output volume, 0 to 1 (1 at start): every player plays at its own volume times
// this one. Main thread only.
[[nodiscard]] float outputVolume();
// Posts outputVolumeDidChangeNotification (no object) when the volume changes.
void setOutputVolume(float volume);
inline constexpr const char* outputVolumeDidChangeNotification = "OutputVolumeDidChangeNotification";

// The volume slider and the audio-route button of a player's screen: the slider sets the
// app's output volume and follows it; the route button names the one output the desktop
// plays through. Made with make<VolumeView>(frame); its parts are made on first use. Main
// thread only.
class VolumeView : public View {
 public:
  static constexpr const char* routeName = "Speaker";
  // Room for the name in the button's font.
  static constexpr double routeButtonWidth = 72;

  using View::View;

  [[nodiscard]] bool showsVolumeSlider() const;
  void setShowsVolumeSlider(bool shows);
  [[nodiscard]] bool showsRouteButton() const;
  void setShowsRouteButton(bool shows);

  [[nodiscard]] const std::shared_ptr<Slider>& volumeSlider();
  [[nodiscard]] const std::shared_ptr<Button>& routeButton();

  // The slider fills the width left of the route button, when that shows.
  void layoutSubviews() override;

 private:
  std::shared_ptr<Slider> slider_;
  std::shared_ptr<Button> routeButton_;
  Subscription volumeObservation_;
};

}  // namespace platform
