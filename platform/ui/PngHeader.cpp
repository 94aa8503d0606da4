/*
 * Reads a PNG's pixel size from its first 24 bytes. It checks the signature and the header chunk's
 * fixed start, then reads the width and height as big-endian 32-bit numbers.
 */
#include "platform/ui/PngHeader.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr std::array<std::uint8_t, 8> kSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::array<std::uint8_t, 8> kHeaderChunkStart{0, 0, 0, 13, 'I', 'H', 'D', 'R'};
// 8 + 8 + 8 = 24: the signature, the chunk's length and type, then four bytes each of width and
// height.
constexpr std::size_t kHeaderLength = kSignature.size() + kHeaderChunkStart.size() + 8;
// PNG caps each dimension at 2^31 - 1.
constexpr std::uint32_t kLargestDimension = 0x7fffffff;

std::uint32_t readBigEndian32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}

// Zero is refused, and so is any value with the top bit set.
bool isValidDimension(std::uint32_t dimension) { return dimension > 0 && dimension <= kLargestDimension; }

}  // namespace

std::optional<Size> pngImageSize(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kHeaderLength) return std::nullopt;
  if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
  const auto chunk = bytes.subspan(kSignature.size());
  if (!std::equal(kHeaderChunkStart.begin(), kHeaderChunkStart.end(), chunk.begin())) return std::nullopt;

  // The chunk span starts after the signature, so offsets 8 and 12 here are bytes 16 and 20 of the
  // file.
  const std::uint32_t width = readBigEndian32(chunk.subspan(8));
  const std::uint32_t height = readBigEndian32(chunk.subspan(12));
  if (!isValidDimension(width) || !isValidDimension(height)) return std::nullopt;
  return Size{static_cast<double>(width), static_cast<double>(height)};
}

}  // namespace platform
