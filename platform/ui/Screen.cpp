/*
 * Works out the screen's bounds. A size set by the display wins; otherwise the idiom's upright
 * size is used, with width and height swapped in either landscape orientation.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/Device.h"

namespace platform {

Screen& Screen::mainScreen() {
  // Never deleted, so the reference stays valid for the life of the process.
  static Screen* instance = new Screen();
  return *instance;
}

namespace {

Rect uprightBounds() {
  switch (Device::currentDevice().userInterfaceIdiom()) {
    case UserInterfaceIdiom::Phone:
      return Rect::make(0, 0, 375, 667);
    case UserInterfaceIdiom::Pad:
      return Rect::make(0, 0, 768, 1024);
  }
  // Reached only for an idiom value outside the two handled cases; it falls back to the phone
  // size.
  return Rect::make(0, 0, 375, 667);
}

bool isLandscape(DeviceOrientation orientation) {
  return orientation == DeviceOrientation::LandscapeLeft || orientation == DeviceOrientation::LandscapeRight;
}

}  // namespace

Rect Screen::bounds() const {
  {
    const std::lock_guard lock(mutex_);
    // The lock covers only the stored size; the device's idiom and orientation are read after it
    // is released.
    if (size_) return Rect{Point{}, *size_};
  }
  const Rect upright = uprightBounds();
  if (!isLandscape(Device::currentDevice().orientation())) return upright;
  return Rect::make(0, 0, upright.height(), upright.width());
}

void Screen::setSize(std::optional<Size> size) {
  const std::lock_guard lock(mutex_);
  size_ = size;
}

}  // namespace platform
