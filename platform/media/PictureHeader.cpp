#include "platform/media/PictureHeader.h"

#include <array>
#include <span>

#include "platform/ui/PngHeader.h"

namespace platform::media_detail {
namespace {

// Reads `count` (at most 8) bytes as a big-endian number; none at the end of the stream.
std::optional<std::uint64_t> readBigEndian(std::istream& stream, int count) {
  std::uint64_t value = 0;
  for (int index = 0; index < count; ++index) {
    const int byte = stream.get();
    if (byte == std::istream::traits_type::eof()) return std::nullopt;
    value = value << 8 | static_cast<std::uint64_t>(byte);
  }
  return value;
}

// Start-of-frame markers: 0xC0 to 0xCF but for 0xC4 (Huffman tables), 0xC8 (reserved) and
// 0xCC (arithmetic coding conditioning).
bool isStartOfFrame(int marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Markers that stand alone, with no length after them.
bool standsAlone(int marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

// Segment after segment from after the start-of-image marker, skipping each one's body, up to
// the frame header: its length and sample precision, then the height and the width.
std::optional<PictureSize> jpegSize(std::istream& stream) {
  while (true) {
    if (stream.get() != 0xFF) return std::nullopt;
    int marker = stream.get();
    while (marker == 0xFF) marker = stream.get();  // fill bytes
    if (marker == std::istream::traits_type::eof()) return std::nullopt;
    if (standsAlone(marker)) continue;
    // The image data, or its end, before any frame header: damaged.
    if (marker == 0xDA || marker == 0xD9 || marker == 0xD8) return std::nullopt;
    const auto length = readBigEndian(stream, 2);
    if (!length || *length < 2) return std::nullopt;
    if (isStartOfFrame(marker)) {
      stream.ignore(1);
      const auto height = readBigEndian(stream, 2);
      const auto width = readBigEndian(stream, 2);
      if (!height || !width) return std::nullopt;
      return PictureSize{*width, *height};
    }
    if (!stream.seekg(static_cast<std::streamoff>(*length - 2), std::ios::cur)) return std::nullopt;
  }
}

}  // namespace

std::optional<PictureSize> pictureSizeInHeader(std::istream& stream) {
  std::array<std::uint8_t, 24> start{};
  stream.read(reinterpret_cast<char*>(start.data()), start.size());
  const auto bytesRead = static_cast<std::size_t>(stream.gcount());
  if (bytesRead >= 3 && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF) {
    stream.clear();
    stream.seekg(2);
    return jpegSize(stream);
  }
  const auto size = pngImageSize(std::span(start.data(), bytesRead));
  if (!size) return std::nullopt;
  return PictureSize{static_cast<std::uint64_t>(size->width), static_cast<std::uint64_t>(size->height)};
}

}  // namespace platform::media_detail
