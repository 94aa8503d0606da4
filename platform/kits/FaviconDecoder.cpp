#include "platform/kits/FaviconDecoder.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include "platform/base/Log.h"
#include "platform/media/PixbufDecoder.h"

namespace platform::favicon {
namespace {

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
  return decodeWithPixbuf(bytes, maximumFaviconPixelCount, type);
}

}  // namespace platform::favicon
