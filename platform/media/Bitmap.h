#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/base/Value.h"
#include "platform/ui/Bitmap.h"

namespace platform {

// Pictures larger than this are refused, judged from their header before any pixel is
// allocated, so a few bytes that claim a huge size (a downloaded picture, a cover image in
// a downloaded file) cannot exhaust memory.
inline constexpr std::uint64_t maximumBitmapPixelCount = 100'000'000;

// Decodes a PNG or JPEG picture, told apart by its first bytes, or any other picture the
// system's gdk-pixbuf loaders read (GIF, BMP, TIFF, SVG...; the first frame of an
// animation); a JPEG picture comes out turned as its EXIF orientation says, so that it
// stands as it was taken. None for any other data, for damaged or cut-short data and for
// pictures over maximumBitmapPixelCount; the reason is logged.
[[nodiscard]] std::optional<Bitmap> decodeImage(std::span<const std::uint8_t> bytes);

// decodeImage() of the file; none, logged, when the file cannot be read. A picture whose
// header states more than maximumBitmapPixelCount pixels is refused after reading only that
// header.
[[nodiscard]] std::optional<Bitmap> decodeImageAtPath(const std::string& path);

// Whether decodeImage() reads pictures of this MIME type on this system.
[[nodiscard]] bool canDecodeImageOfMIMEType(const std::string& mimeType);

// The bitmap as a PNG file's bytes. None when the bitmap is empty or its pixel buffer does
// not hold width * height * 4 bytes.
[[nodiscard]] std::optional<Data> encodePNG(const Bitmap& bitmap);

}  // namespace platform
