#pragma once

// Private to platform/media: a picture file's size, read from its header alone.

#include <cstdint>
#include <istream>
#include <optional>

namespace platform::media_detail {

struct PictureSize {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
};

// The pixel size that the PNG or JPEG picture at the stream's start states, reading only
// its header (a JPEG picture's segments before its frame header are skipped, not read).
// None for other data, or a header cut short or damaged.
[[nodiscard]] std::optional<PictureSize> pictureSizeInHeader(std::istream& stream);

}  // namespace platform::media_detail
