/*
 * Decodes pictures into RGBA bitmaps and encodes bitmaps as PNG. PNG and JPEG are recognised by
 * their signatures and decoded by libpng's simplified API and by media_detail::decodeJpeg. Any
 * other data goes to PixbufDecoder. Each path checks the pixel count against
 * maximumBitmapPixelCount before pixels are allocated. decodeImageAtPath reads the first 8 bytes
 * to choose between reading the whole file and streaming it in 64 KiB pieces.
 */
#include "platform/media/Bitmap.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/base/Log.h"
#include "platform/media/ImageDecoders.h"
#include "platform/media/PictureHeader.h"
#include "platform/media/PixbufDecoder.h"
#include "platform/base/TextCase.h"

namespace platform {
namespace {

constexpr std::array<std::uint8_t, 8> pngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 3> jpegSignature{0xff, 0xd8, 0xff};

bool startsWith(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> signature) {
  // Data shorter than the signature, empty data included, never matches.
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// Frees what libpng holds for a png_image; harmless once the library has freed it itself.
using PngImageHolder = std::unique_ptr<png_image, decltype(&png_image_free)>;

std::optional<Bitmap> decodePng(std::span<const std::uint8_t> bytes) {
  png_image image{};
  // The simplified API requires the version field to be set on a zeroed png_image before reading
  // begins.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    log("PNG data of %zu bytes not decoded: %s", bytes.size(), image.message);
    return std::nullopt;
  }
  // The holder is created only after begin_read succeeds, so every later return, failures
  // included, frees libpng's state.
  const PngImageHolder holder(&image, png_image_free);
  // The size comes from the header alone, so a picture that is too large is refused before its
  // pixel buffer exists.
  if (!media_detail::isAllowedBitmapSize(image.width, image.height, "PNG")) return std::nullopt;

  // Asking for RGBA gives 4 bytes per pixel. PNG_IMAGE_SIZE then gives width * height * 4, for
  // example 24 bytes for 3 x 2, and a row stride of 0 means tightly packed rows.
  image.format = PNG_FORMAT_RGBA;
  Bitmap bitmap{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr)) {
    log("PNG data of %zu bytes not decoded: %s", bytes.size(), image.message);
    return std::nullopt;
  }
  return bitmap;
}

}  // namespace

namespace media_detail {

bool isAllowedBitmapSize(std::uint64_t width, std::uint64_t height, const char* format) {
  // The limit is inclusive: 10000 x 10000 = 100,000,000 pixels passes, while 10000 x 10001 is
  // refused and logged.
  if (width * height <= maximumBitmapPixelCount) return true;
  log("%s picture of %llu x %llu pixels refused: more than %llu pixels", format,
      static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
      static_cast<unsigned long long>(maximumBitmapPixelCount));
  return false;
}

}  // namespace media_detail

std::optional<Bitmap> decodeImage(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, pngSignature)) return decodePng(bytes);
  if (startsWith(bytes, jpegSignature)) return media_detail::decodeJpeg(bytes);
  // Data that is neither PNG nor JPEG, empty data included, goes to the pixbuf loaders under the
  // same pixel limit.
  return decodeWithPixbuf(bytes, maximumBitmapPixelCount);
}

std::optional<Bitmap> decodeImageAtPath(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    log("Picture %s not decoded: it cannot be opened", path.c_str());
    return std::nullopt;
  }
  std::array<std::uint8_t, pngSignature.size()> start{};
  file.read(reinterpret_cast<char*>(start.data()), start.size());
  // gcount shortens the span for files under 8 bytes, so only the bytes actually read are
  // compared.
  const auto started = std::span(start).first(static_cast<std::size_t>(file.gcount()));
  // A short read sets the eof and fail flags, and seekg would fail while they are set.
  file.clear();
  file.seekg(0);
  if (startsWith(started, pngSignature) || startsWith(started, jpegSignature)) {
    // A huge picture is refused on its header's word, before a byte more is read.
    if (const auto size = media_detail::pictureSizeInHeader(file);
        size && !media_detail::isAllowedBitmapSize(size->width, size->height, "Picture file")) {
      return std::nullopt;
    }
    // Reading the header may have left the stream at eof or failed, so the flags are cleared
    // before rewinding again.
    file.clear();
    file.seekg(0);
    // PNG and JPEG files are read whole into memory and decoded as bytes.
    const Data bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return decodeImage(bytes);
  }
  // Any other kind goes to its loader piece by piece, which stops once the header it reads
  // states too large a size.
  PixbufDecoder decoder(maximumBitmapPixelCount);
  std::array<std::uint8_t, 64 * 1024> piece{};
  // The last piece is usually partial, so read returns false, but gcount is still above 0 and that
  // piece is still written. The loop stops early when the decoder refuses a piece.
  while (file.read(reinterpret_cast<char*>(piece.data()), piece.size()) || file.gcount() > 0) {
    if (!decoder.write(std::span(piece).first(static_cast<std::size_t>(file.gcount())))) break;
  }
  // finish() gives the result even after an early stop, so a refusal is reported from there.
  return decoder.finish();
}

bool canDecodeImageOfMIMEType(const std::string& mimeType) {
  // Lowercasing lets "IMAGE/PNG" match. The JPEG spellings are listed because the built-in decoder
  // reads them whatever the pixbuf loaders offer.
  const std::string type = text::lowercaseString(mimeType);
  if (type == "image/png" || type == "image/jpeg" || type == "image/jpg" || type == "image/pjpeg") return true;
  return PixbufDecoder::readsMIMEType(type);
}

std::optional<Data> encodePNG(const Bitmap& bitmap) {
  // The product is computed in 64 bits so width * height * 4 cannot wrap. For example 2 x 3 needs
  // exactly 24 bytes.
  const std::uint64_t pixelBytes = std::uint64_t{bitmap.width} * bitmap.height * 4;
  if (pixelBytes == 0 || bitmap.pixels.size() != pixelBytes) {
    log("Bitmap of %u x %u pixels with %zu bytes of pixels not encoded", bitmap.width, bitmap.height,
        bitmap.pixels.size());
    return std::nullopt;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.format = PNG_FORMAT_RGBA;
  const auto failed = [&] {
    log("Bitmap of %u x %u pixels not encoded: %s", bitmap.width, bitmap.height, image.message);
    return std::optional<Data>();
  };
  png_alloc_size_t size = 0;
  // The first call only measures.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, bitmap.pixels.data(), 0, nullptr)) return failed();
  Data png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, bitmap.pixels.data(), 0, nullptr)) return failed();
  // The second call sets size to the bytes actually written, which may be fewer than measured.
  png.resize(size);
  return png;
}

}  // namespace platform
