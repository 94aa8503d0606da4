#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace testsupport {

// One pixel of a rendered picture, 0 to 255 a channel.
struct Pixel {
  int red = 0;
  int green = 0;
  int blue = 0;
  int alpha = 0;
};

[[nodiscard]] Pixel pixelAt(const platform::Bitmap& picture, platform::Point point);
// Whether the pixel shows `color` (opaque), give or take `tolerance` a channel.
[[nodiscard]] bool shows(const Pixel& pixel, platform::Color color, int tolerance = 8);
// How many pixels inside `area` are clearly darker than a light ground: text drawn there,
// black or grey or tinted, has some.
[[nodiscard]] int inkPixelsIn(const platform::Bitmap& picture, platform::Rect area);
// How many pixels inside `area` are clearly in the tint, the blue of buttons and of the
// selected tab.
[[nodiscard]] int tintedPixelsIn(const platform::Bitmap& picture, platform::Rect area);
// How many pixels inside `area` are clearly red: the fixtures' covers.
[[nodiscard]] int redPixelsIn(const platform::Bitmap& picture, platform::Rect area);
// How many lines of text are drawn across `area`: bands of rows with ink, apart from one
// another.
[[nodiscard]] int linesOfInkIn(const platform::Bitmap& picture, platform::Rect area);
// How many pixels inside `area` differ in colour between two pictures of the same size.
[[nodiscard]] int changedPixelsIn(const platform::Bitmap& before, const platform::Bitmap& after, platform::Rect area);
// "r g b a", for failure messages.
[[nodiscard]] std::string describe(const Pixel& pixel);

// Keeps the picture as <name>.png in "renders" under the test program's build folder (where
// the test runs), for a person to look at.
void keep(const platform::Bitmap& picture, const std::string& name);

// What X window `windowId` shows now, kept as <name>.png beside the renders; none when it
// could not be taken.
[[nodiscard]] std::optional<platform::Bitmap> screenshot(const std::string& windowId, const std::string& name);
// Runs the main loop until a screenshot of the window shows what `check` looks for, for at
// most `timeout` seconds; the last screenshot is kept as <name>.png. Screenshots are slow,
// so the loop runs on for a while between them, for the window to draw.
[[nodiscard]] bool screenShows(const std::string& windowId, const std::string& name,
                               const std::function<bool(const platform::Bitmap&)>& check, double timeout = 30);

}  // namespace testsupport
