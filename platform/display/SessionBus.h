#pragma once

// Private to platform/display.
namespace platform::display_detail {

// Whether the session has a D-Bus session bus: its address is given, or its socket is in the
// runtime folder. Asked before connecting, since GLib would otherwise try to start one.
[[nodiscard]] bool sessionBusIsThere();

}  // namespace platform::display_detail
