#pragma once

// Private to platform/media: the pieces that decodeImage() puts together.

#include <cstdint>
#include <optional>
#include <span>

#include "platform/media/Bitmap.h"

namespace platform::media_detail {

// Whether a picture of this size may be decoded (see maximumBitmapPixelCount); logs a refusal.
[[nodiscard]] bool isAllowedBitmapSize(std::uint64_t width, std::uint64_t height, const char* format);

[[nodiscard]] std::optional<Bitmap> decodeJpeg(std::span<const std::uint8_t> bytes);

}  // namespace platform::media_detail
