#include "platform/ui/Screen.h"

#include "platform/ui/Device.h"

namespace platform {

const Screen& Screen::mainScreen() {
  static const Screen* instance = new Screen();
  return *instance;
}

Rect Screen::bounds() const {
  switch (Device::currentDevice().userInterfaceIdiom()) {
    case UserInterfaceIdiom::Phone:
      return Rect::make(0, 0, 375, 667);
    case UserInterfaceIdiom::Pad:
      return Rect::make(0, 0, 768, 1024);
  }
  return Rect::make(0, 0, 375, 667);
}

}  // namespace platform
