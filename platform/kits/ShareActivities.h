#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/ApplicationsForFile.h"
#include "platform/ui/ActivityViewController.h"

// Share-sheet activities for a web address: copying the link, and opening it in a browser
// of the desktop. Each acts on the first http or https address among the items and on
// nothing else; a browser gets the address as its one argument, never through a shell.
// Main thread only.
namespace platform::shareactivities {

inline constexpr const char* copyLinkType = "activity.copy-link";
inline constexpr const char* openInBrowserType = "activity.open-in-browser";

// "Copy Link": the address on the general pasteboard, as a URL and as text.
[[nodiscard]] std::shared_ptr<Activity> copyLinkActivity();

// "Open in <the browser's own name>", for the desktop's default web browser; none when the
// desktop has none.
[[nodiscard]] std::shared_ptr<Activity> defaultBrowserActivity();

// The same for the first installed of `desktopEntries` (desktop file ids of one browser);
// none when none is installed, or when it is the desktop's default browser already.
[[nodiscard]] std::shared_ptr<Activity> browserActivity(const std::vector<std::string>& desktopEntries);

}  // namespace platform::shareactivities
