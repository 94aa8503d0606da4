#pragma once

#include <functional>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform {

// The room one line of text takes in a font, for views that place things beside their text
// (a badge's width, a caret). Measured by the text engine that draws, once the display has
// installed it, so that what is laid out and what is drawn agree; until then (headless)
// estimated from the number of characters. Main thread only.
[[nodiscard]] Size sizeOfText(std::string_view text, const Font& font);

using TextMeasurer = std::function<Size(std::string_view text, const Font& font)>;
// Null goes back to the estimate.
void setTextMeasurer(TextMeasurer measurer);

}  // namespace platform
