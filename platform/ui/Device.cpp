#include "platform/ui/Device.h"

namespace platform {

Device& Device::currentDevice() {
  static Device* instance = new Device();
  return *instance;
}

std::string Device::systemVersion() const { return "11.0"; }

}  // namespace platform
