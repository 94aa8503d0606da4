#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/base/Value.h"

namespace platform {

// Decoded pixels: 8-bit red, green, blue and alpha per pixel (alpha not premultiplied), row
// after row from the top, with no padding between rows. A plain value type; the functions
// below are stateless and safe to call from any thread at once.
struct Bitmap {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  bool operator==(const Bitmap&) const = default;
};

// Pictures larger than this are refused, judged from their header before any pixel is
// allocated, so a few bytes that claim a huge size (a downloaded picture, a cover image in
// a downloaded file) cannot exhaust memory.
inline constexpr std::uint64_t maximumBitmapPixelCount = 100'000'000;

// Decodes a PNG or JPEG picture, told apart by its first bytes; a JPEG picture comes out
// turned as its EXIF orientation says, so that it stands as it was taken. None for any
// other data, for damaged or cut-short data and for pictures over maximumBitmapPixelCount;
// the reason is logged.
[[nodiscard]] std::optional<Bitmap> decodeImage(std::span<const std::uint8_t> bytes);

// decodeImage() of the file's bytes; none, logged, when the file cannot be read.
[[nodiscard]] std::optional<Bitmap> decodeImageAtPath(const std::string& path);

// The bitmap as a PNG file's bytes. None when the bitmap is empty or its pixel buffer does
// not hold width * height * 4 bytes.
[[nodiscard]] std::optional<Data> encodePNG(const Bitmap& bitmap);

}  // namespace platform
