/*
 * Answers fixed model and system strings for the process-wide device. On a rotation it records the
 * new orientation, sets the key window's frame to the main screen's bounds and lays it out, then
 * posts the change once notifications are on.
 */
#include "platform/ui/Device.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

namespace platform {

Device& Device::currentDevice() {
  static Device* instance = new Device();
  return *instance;
}

std::string Device::model() const {
  return userInterfaceIdiom() == UserInterfaceIdiom::Pad ? "Tablet" : "Phone";
}

std::string Device::systemName() const { return "Linux"; }

std::string Device::systemVersion() const { return "11.0"; }

void Device::rotateToOrientation(DeviceOrientation orientation) {
  requireMainThread();
  // exchange stores the new value and returns the old one in one step. Asking for the orientation
  // the device already has returns before any layout or notification.
  if (orientation_.exchange(orientation) == orientation) return;
  if (const auto window = Application::sharedApplication().keyWindow()) {
    // Its layout pass places the root screen's view and every view presented over it.
    window->setFrame(Screen::mainScreen().bounds());
    window->layoutIfNeeded();
  }
  if (generating_.load()) NotificationCenter::defaultCenter().post(orientationDidChangeNotification, this);
}

}  // namespace platform
