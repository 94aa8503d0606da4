/*
 * Tries the address variable first, then a socket named bus in the runtime directory; a filesystem
 * error counts as no bus.
 */
#include "platform/display/SessionBus.h"

#include <cstdlib>
#include <filesystem>

namespace platform::display_detail {

bool sessionBusIsThere() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  return runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus", ignored);
}

}  // namespace platform::display_detail
