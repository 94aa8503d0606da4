#pragma once

#include <mutex>
#include <optional>

#include "platform/ui/Geometry.h"

namespace platform {

// The device's screen: 375×667 points on a phone, 768×1024 on a pad, following the current
// device's idiom, width and height swapped while the device is held sideways, unless the
// display gave it another size (a desktop window resized, as a rotation would). One per
// process, never destroyed; safe from any thread.
class Screen {
 public:
  [[nodiscard]] static Screen& mainScreen();

  [[nodiscard]] Rect bounds() const;
  // None goes back to the device's own size.
  void setSize(std::optional<Size> size);
  // Pixels per point.
  [[nodiscard]] double scale() const { return 1; }

  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

 private:
  Screen() = default;

  mutable std::mutex mutex_;
  std::optional<Size> size_;  // guarded by mutex_
};

}  // namespace platform
