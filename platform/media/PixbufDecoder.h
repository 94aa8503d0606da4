#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/ui/Bitmap.h"

namespace platform {

// Decodes a picture with the gdk-pixbuf loaders installed on the system (GIF, BMP, TIFF,
// SVG, ICO and the like), fed piece by piece as it is read; an animation gives its first
// frame. The size the picture declares is checked as soon as its header is in, before any
// pixel is allocated: a picture of more than `maximumPixels` pixels is refused, and
// write() then asks for no more. Failures are logged. One per picture; any thread.
class PixbufDecoder {
 public:
  // With a `loaderType` ("png", "ico"...), only that loader reads the bytes; without one,
  // the loader is chosen by the bytes themselves.
  explicit PixbufDecoder(std::uint64_t maximumPixels, const char* loaderType = nullptr);
  ~PixbufDecoder();
  PixbufDecoder(const PixbufDecoder&) = delete;
  PixbufDecoder& operator=(const PixbufDecoder&) = delete;

  // The next bytes of the picture; false once it has failed or been refused.
  bool write(std::span<const std::uint8_t> bytes);
  // The decoded picture; none when it failed, was refused, or the data is no picture.
  [[nodiscard]] std::optional<Bitmap> finish();

  // Whether an installed loader reads pictures of this MIME type (compared without regard
  // to case).
  [[nodiscard]] static bool readsMIMEType(const std::string& mimeType);

  struct Loader;

 private:
  std::unique_ptr<Loader> loader_;
};

// The whole picture at once: a PixbufDecoder written once and finished.
[[nodiscard]] std::optional<Bitmap> decodeWithPixbuf(std::span<const std::uint8_t> bytes,
                                                     std::uint64_t maximumPixels,
                                                     const char* loaderType = nullptr);

}  // namespace platform
