#pragma once

#include "platform/ui/Geometry.h"

namespace platform {

// The device's screen: 375×667 points on a phone, 768×1024 on a pad, following the current
// device's idiom; width and height swap while the device is held sideways. One per process,
// never destroyed; safe from any thread.
class Screen {
 public:
  [[nodiscard]] static const Screen& mainScreen();

  [[nodiscard]] Rect bounds() const;
  // Pixels per point.
  [[nodiscard]] double scale() const { return 1; }

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

 private:
  Screen() = default;
};

}  // namespace platform
