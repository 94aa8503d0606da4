#include "platform/ui/TextMetrics.h"

#include <algorithm>
#include <utility>

#include "platform/runtime/ThreadRules.h"

namespace platform {

namespace {

TextMeasurer& installedMeasurer() {
  static auto* measurer = new TextMeasurer();
  return *measurer;
}

// About what a proportional sans font takes: half an em and a little per character, and
// a line height of 1.2 em.
Size estimatedSizeOfText(std::string_view text, const Font& font) {
  // UTF-8 continuation bytes do not start a character.
  const auto characters = std::count_if(text.begin(), text.end(), [](char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  });
  return Size{0.55 * font.pointSize * static_cast<double>(characters), 1.2 * font.pointSize};
}

}  // namespace

Size sizeOfText(std::string_view text, const Font& font) {
  requireMainThread();
  const auto& measurer = installedMeasurer();
  return measurer ? measurer(text, font) : estimatedSizeOfText(text, font);
}

void setTextMeasurer(TextMeasurer measurer) {
  requireMainThread();
  installedMeasurer() = std::move(measurer);
}

}  // namespace platform
