#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/ui/Geometry.h"

namespace platform {

// The pixel size that a PNG file's header states: the signature, then the IHDR chunk with
// the width and height. None when the bytes do not begin a PNG file or state a size of
// zero. Only the first 24 bytes are read.
[[nodiscard]] std::optional<Size> pngImageSize(std::span<const std::uint8_t> bytes);

}  // namespace platform
