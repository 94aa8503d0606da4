#include "platform/kits/FaviconDecoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <memory>

#include "platform/base/Log.h"

namespace platform::favicon {
namespace {

struct ObjectUnref {
  void operator()(GdkPixbufLoader* loader) const { g_object_unref(loader); }
};

void refuseHugePicture(GdkPixbufLoader* loader, int width, int height, gpointer refused) {
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) <= maximumFaviconPixelCount) return;
  log("favicon: refused a picture of %d x %d pixels", width, height);
  *static_cast<bool*>(refused) = true;
  // A size of nothing makes every loader stop before it allocates the pixels.
  gdk_pixbuf_loader_set_size(loader, 0, 0);
}

Bitmap bitmapOf(GdkPixbuf* pixbuf) {
  Bitmap bitmap;
  bitmap.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(pixbuf));
  bitmap.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(pixbuf));
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const auto rowStride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  bitmap.pixels.reserve(std::size_t{bitmap.width} * bitmap.height * 4);
  for (std::uint32_t y = 0; y < bitmap.height; ++y) {
    const guint8* row = pixels + y * rowStride;
    for (std::uint32_t x = 0; x < bitmap.width; ++x) {
      const guint8* pixel = row + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      bitmap.pixels.insert(bitmap.pixels.end(), {pixel[0], pixel[1], pixel[2], alpha ? pixel[3] : guint8{255}});
    }
  }
  return bitmap;
}

std::uint32_t littleEndian(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < length; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

// The largest picture of an ICO file that is stored as a whole PNG file, which gdk-pixbuf's
// ICO loader does not read; none when the file holds none.
std::optional<std::span<const std::uint8_t>> pngInsideIcon(std::span<const std::uint8_t> bytes) {
  static constexpr std::uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (bytes.size() < 6 || littleEndian(bytes, 0, 2) != 0 || littleEndian(bytes, 2, 2) != 1) return std::nullopt;
  const std::size_t count = littleEndian(bytes, 4, 2);
  std::optional<std::span<const std::uint8_t>> largest;
  std::uint32_t largestWidth = 0;
  for (std::size_t index = 0; index < count && 6 + 16 * (index + 1) <= bytes.size(); ++index) {
    const std::size_t entry = 6 + 16 * index;
    const std::uint32_t width = bytes[entry] == 0 ? 256 : bytes[entry];
    const std::size_t length = littleEndian(bytes, entry + 8, 4);
    const std::size_t offset = littleEndian(bytes, entry + 12, 4);
    if (offset > bytes.size() || length > bytes.size() - offset || length < sizeof pngSignature) continue;
    const auto picture = bytes.subspan(offset, length);
    if (!std::equal(std::begin(pngSignature), std::end(pngSignature), picture.begin())) continue;
    if (largest && width <= largestWidth) continue;
    largest = picture;
    largestWidth = width;
  }
  return largest;
}

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// The gdk-pixbuf loader for the format the bytes' header names, among the four an icon may
// be in; none for anything else, which no loader then sees.
const char* loaderTypeOf(std::span<const std::uint8_t> bytes) {
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return "png";
  if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'})) return "gif";
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return "jpeg";
  if (startsWith(bytes, {0, 0, 1, 0})) return "ico";
  return nullptr;
}

}  // namespace

std::optional<Bitmap> decodeFavicon(std::span<const std::uint8_t> bytes) {
  if (const auto png = pngInsideIcon(bytes)) bytes = *png;
  const char* type = loaderTypeOf(bytes);
  if (!type) {
    log("favicon: %zu bytes are no ICO, PNG, GIF or JPEG picture", bytes.size());
    return std::nullopt;
  }
  const std::unique_ptr<GdkPixbufLoader, ObjectUnref> loader(gdk_pixbuf_loader_new_with_type(type, nullptr));
  if (!loader) {
    log("favicon: no %s loader", type);
    return std::nullopt;
  }
  bool refused = false;
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(refuseHugePicture), &refused);
  GError* error = nullptr;
  const bool written = gdk_pixbuf_loader_write(loader.get(), bytes.data(), bytes.size(), &error);
  // Closed in any case: a loader left open complains when it goes.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &error : nullptr);
  if (!written || !closed || refused) {
    if (!refused) log("favicon: cannot decode %zu bytes: %s", bytes.size(), error ? error->message : "no picture");
    g_clear_error(&error);
    return std::nullopt;
  }
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3) {
    log("favicon: %zu bytes gave no 8-bit RGB picture", bytes.size());
    return std::nullopt;
  }
  return bitmapOf(pixbuf);
}

}  // namespace platform::favicon
