#include "platform/ui/Device.h"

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

}  // namespace platform
