#pragma once

#include <string>

// A speed box in the platform's full-screen video controls, like the video player's: the
// speed between a minus and a plus button, starting at the settings' default speed each time
// the controls appear, and imposed again whenever playback starts at another rate. It is
// attached at load time, before main, to the platform's full-screen controller classes by
// their names in the runtime registry: methods are added where the classes have none of the
// name, and the appearance and observation callbacks of the controls are hooked, keeping
// their own behaviour. On a system without those classes nothing changes. Main thread only,
// but for the installation.
class KLFullScreenSpeedControl final {
 public:
  KLFullScreenSpeedControl() = delete;

  static constexpr int speedLabelTag = 12347;

  // The full-screen controller's class name, put together at run time.
  [[nodiscard]] static std::string fullScreenClassName();
  // Attaches the control to the classes of those names, each that exists and only once per
  // class; what runs at load time with the platform's names. False when neither exists.
  static bool install(const std::string& fullScreenClass, const std::string& controlsClass);
};
