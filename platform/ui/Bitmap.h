#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// Decoded pixels: 8-bit red, green, blue and alpha per pixel (alpha not premultiplied), row
// after row from the top, with no padding between rows. A plain value type, shared as
// std::shared_ptr<const Bitmap> where it is big (a video frame, a document page).
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  bool operator==(const Bitmap&) const = default;
};

}  // namespace platform
