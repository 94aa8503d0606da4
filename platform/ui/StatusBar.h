#pragma once

#include "platform/ui/Device.h"

namespace platform {

// The status bar across the top of the screen, on both idioms: a navigation bar whose
// screen begins at the screen's top rests below it. It turns with the device.
constexpr double statusBarHeight = 20;

// The status bar's network-activity indicator; the desktop window shows it as a busy pointer.
// Any thread.
void setNetworkActivityIndicatorVisible(bool visible);
[[nodiscard]] bool isNetworkActivityIndicatorVisible();

[[nodiscard]] inline DeviceOrientation statusBarOrientation() { return Device::currentDevice().orientation(); }
[[nodiscard]] inline bool isLandscape(DeviceOrientation orientation) {
  return orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight;
}

}  // namespace platform
