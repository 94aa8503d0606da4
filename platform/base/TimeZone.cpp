/*
 * Names the time zone from TZ or from the target of /etc/localtime, keeping only the part after
 * the last "zoneinfo/".
 */
#include "platform/base/TimeZone.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace platform {

namespace {

// "Europe/London" for ".../zoneinfo/Europe/London"; the text itself without that folder.
std::string zoneNameOfPath(std::string_view path) {
  constexpr std::string_view database = "zoneinfo/";
  const auto found = path.rfind(database);
  return std::string(found == std::string_view::npos ? path : path.substr(found + database.size()));
}

}  // namespace

std::string defaultTimeZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view zone = tz;
    // A TZ of just ":" becomes empty here and falls through to /etc/localtime.
    if (zone.front() == ':') zone.remove_prefix(1);
    if (!zone.empty()) return zoneNameOfPath(zone);
  }
  std::error_code failure;
  const auto localTime = std::filesystem::read_symlink("/etc/localtime", failure);
  // A relative link target works too, since only the text after "zoneinfo/" is kept; if
  // /etc/localtime is not a symlink, reading it fails and the result is "UTC".
  if (!failure) return zoneNameOfPath(localTime.string());
  return "UTC";
}

}  // namespace platform
