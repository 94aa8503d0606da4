#pragma once

#include <glib.h>

#include <vector>

#include "platform/runtime/RunLoop.h"

namespace platform::display_detail {

// GLib's default main context, run by the main run loop: GTK's events (and anything else
// attached to the context) are handled on the main thread together with the loop's tasks
// and timers, and the loop sleeps in GLib's poll until either has something due. Made by
// the display once it is connected.
class GLibEventPump final : public RunLoop::EventPump {
 public:
  bool pumpEvents(TimeInterval timeout) override;
  void wakeUp() override;

 private:
  std::vector<GPollFD> pollFds_;  // the loop's thread only
};

}  // namespace platform::display_detail
