#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/base/Error.h"

// The desktop's applications that can open a file, for an "Open with..." menu: those the
// desktop registers for the file's content type (its .desktop files, with the cache of their
// types, and its mimeapps lists, read through GIO). The file is handed to the chosen
// application as a file argument, never through a shell. Blocking (the first call reads the
// desktop's application folders); callable from any thread.
namespace platform::files {

inline constexpr const char* ApplicationLaunchErrorDomain = "ApplicationLaunchErrorDomain";

enum class ApplicationLaunchError {
  NotForThisFile = 1,  // no application of that identifier is registered for the file
  DidNotStart = 2,     // the desktop could not start it; its reason is the description
};

struct ApplicationInfo {
  std::string identifier;               // the desktop file id: "org.example.Viewer.desktop"
  std::string name;                     // what a menu shows
  std::optional<std::string> iconName;  // a themed icon's name or an icon file's path

  bool operator==(const ApplicationInfo&) const = default;
};

// The applications registered for the file at `path`, in the order the desktop gives them.
// Empty when none is, and when the file cannot be read.
[[nodiscard]] std::vector<ApplicationInfo> applicationsForFile(const std::string& path);

// Starts the application `identifier`, one of applicationsForFile(path), with the file's
// absolute path as its argument. None once it has been started (what it then does with the
// file is its own affair).
[[nodiscard]] std::optional<Error> openFileWithApplication(const std::string& path, const std::string& identifier);

}  // namespace platform::files
