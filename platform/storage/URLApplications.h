#pragma once

#include <optional>
#include <string>

#include "platform/base/Error.h"
#include "platform/storage/ApplicationsForFile.h"

// The desktop's applications for URLs: the default one for a scheme (its mimeapps lists and
// .desktop files, read through GIO), an installed one by its desktop file id, and starting
// one with a URL as its one argument, never through a shell. Blocking (the first call reads
// the desktop's application folders); callable from any thread.
namespace platform::files {

// None when no application is registered for the scheme.
[[nodiscard]] std::optional<ApplicationInfo> defaultApplicationForURLScheme(const std::string& scheme);
// None when no application of that id is installed.
[[nodiscard]] std::optional<ApplicationInfo> installedApplication(const std::string& identifier);
// Starts the installed application `identifier` with `url`. None once it has started.
[[nodiscard]] std::optional<Error> openURLWithApplication(const std::string& url, const std::string& identifier);

}  // namespace platform::files
