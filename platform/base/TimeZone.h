#pragma once

#include <string>

namespace platform {

// The name of the process's time zone ("Europe/London"): TZ when it is set (a zone file's
// path is named by its place below the zone database), else the zone the system's local
// time points at, else "UTC". Read afresh each call; any thread.
[[nodiscard]] std::string defaultTimeZoneName();

}  // namespace platform
