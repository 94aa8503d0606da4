#include "platform/kits/FaviconDecoder.h"

#include <algorithm>
#include <iterator>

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

}  // namespace

std::optional<Bitmap> decodeFavicon(std::span<const std::uint8_t> bytes) {
  if (const auto png = pngInsideIcon(bytes)) bytes = *png;
  return decodeWithPixbuf(bytes, maximumFaviconPixelCount);
}

}  // namespace platform::favicon
