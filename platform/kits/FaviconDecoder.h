#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/media/Bitmap.h"

// Decodes a site's icon as served: ICO, PNG, GIF or JPEG (the first frame), through
// gdk-pixbuf's loader for the format its header names; data of any other format reaches no
// loader. The size the picture declares is checked before any pixel is allocated:
// larger than maximumFaviconPixelCount, it is refused. Safe from any thread.
namespace platform::favicon {

inline constexpr std::uint64_t maximumFaviconPixelCount = 1024 * 1024;

// None for data that is no picture of those formats, damaged, or too large; logged.
[[nodiscard]] std::optional<Bitmap> decodeFavicon(std::span<const std::uint8_t> bytes);

}  // namespace platform::favicon
