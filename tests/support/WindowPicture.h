#pragma once

#include <optional>
#include <string>

#include "platform/ui/Bitmap.h"

namespace testsupport {

// What window `windowId` (as xdotool names it) shows now on the test's display, read over
// one short X connection; none when it cannot be read. Taken in this process rather than by a
// program started for it, as the tests take many while they wait for the screen to change.
[[nodiscard]] std::optional<platform::Bitmap> windowPicture(const std::string& windowId);

}  // namespace testsupport
