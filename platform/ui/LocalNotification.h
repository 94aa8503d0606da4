#pragma once

#include <optional>
#include <string>

#include "platform/base/Date.h"

namespace platform {

// A notice the application schedules for a time of its choosing (Application::
// scheduleLocalNotification). A plain value; a designated initializer may leave out any
// member.
struct LocalNotification {
  // The sound name that asks for the platform's default sound.
  static constexpr const char* defaultSoundName = "default";

  std::optional<std::string> alertBody{};
  // None: at once.
  std::optional<Date> fireDate{};
  // The name of the zone the fire date was meant in ("Europe/London"). Kept as given: a
  // Date is already an absolute moment.
  std::optional<std::string> timeZone{};
  std::optional<std::string> soundName{};

  bool operator==(const LocalNotification&) const = default;
};

// The kinds of notice the application asks permission to show.
struct UserNotificationSettings {
  bool alert = false;
  bool badge = false;
  bool sound = false;

  bool operator==(const UserNotificationSettings&) const = default;
};

}  // namespace platform
