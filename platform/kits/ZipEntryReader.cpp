/*
 * Streams one entry's bytes from the archive to a caller's sink, copying stored data or inflating
 * raw deflate data with zlib, through two fixed 256 KiB buffers. read picks the path by
 * compression method. Both paths count `delivered`, keep a running CRC-32 and answer Complete only
 * when the count and the checksum match the directory. The z_stream is set up on the first
 * deflated entry and reset for each later one, so one reader serves many entries in turn.
 */
#include "platform/kits/ZipEntryReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform::kits::zip {
namespace {

constexpr std::size_t kChunk = 256 * 1024;
// A raw deflate stream, as ZIP entries hold, with the largest window.
constexpr int kRawDeflateWindow = -15;

// Reads up to `size` bytes at `offset`; the count, 0 at the end, -1 on failure.
ssize_t readSome(int descriptor, unsigned char* buffer, std::size_t size, std::uint64_t offset) {
  // Retries only after EINTR; any other failure returns -1 with errno set.
  for (;;) {
    const ssize_t count = ::pread(descriptor, buffer, size, static_cast<off_t>(offset));
    if (count >= 0 || errno != EINTR) return count;
  }
}

std::uint32_t checksum(std::uint32_t crc, const unsigned char* bytes, std::size_t size) {
  // A running value of 0 starts a new checksum, and feeding the chunks in order gives the checksum
  // of the whole.
  return static_cast<std::uint32_t>(::crc32_z(crc, bytes, size));
}

}  // namespace

EntryReader::EntryReader() : input_(kChunk), output_(kChunk) {}

EntryReader::~EntryReader() {
  // inflateEnd runs only after inflateInit2 has succeeded, which the flag records.
  if (streamReady_) ::inflateEnd(&stream_);
}

EntryReader::Result EntryReader::read(int archive, const DirectoryEntry& entry,
                                      const std::function<bool(const char*, std::size_t)>& sink,
                                      std::uint64_t& delivered) {
  // `delivered` is reset even when the method is refused, so the caller then sees 0.
  delivered = 0;
  if (entry.method == kStored) return readStored(archive, entry, sink, delivered);
  if (entry.method == kDeflated) return readDeflated(archive, entry, sink, delivered);
  return Result::UnsupportedCompression;
}

EntryReader::Result EntryReader::readStored(int archive, const DirectoryEntry& entry,
                                            const std::function<bool(const char*, std::size_t)>& sink,
                                            std::uint64_t& delivered) {
  // A stored entry's two sizes must be equal. Its bytes are read straight into output_ and handed
  // on, and input_ is not used.
  if (entry.compressedSize != entry.uncompressedSize) return Result::Damaged;
  std::uint32_t crc = 0;
  while (delivered < entry.uncompressedSize) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, entry.uncompressedSize - delivered));
    const ssize_t count = readSome(archive, output_.data(), wanted, entry.dataOffset + delivered);
    // A count of 0 means the file ended before the declared size.
    if (count <= 0) return Result::Damaged;
    const auto size = static_cast<std::size_t>(count);
    crc = checksum(crc, output_.data(), size);
    if (!sink(reinterpret_cast<const char*>(output_.data()), size)) return Result::NotWritten;
    delivered += size;
  }
  return crc == entry.crc ? Result::Complete : Result::Damaged;
}

EntryReader::Result EntryReader::readDeflated(int archive, const DirectoryEntry& entry,
                                              const std::function<bool(const char*, std::size_t)>& sink,
                                              std::uint64_t& delivered) {
  if (!streamReady_) {
    if (::inflateInit2(&stream_, kRawDeflateWindow) != Z_OK) return Result::Damaged;
    streamReady_ = true;
  } else if (::inflateReset(&stream_) != Z_OK) {
    return Result::Damaged;
  }
  // Any input left over from an earlier entry that stopped early is dropped.
  stream_.avail_in = 0;
  std::uint64_t inputOffset = entry.dataOffset;
  std::uint64_t inputLeft = entry.compressedSize;
  std::uint32_t crc = 0;
  for (;;) {
    if (stream_.avail_in == 0 && inputLeft > 0) {
      const ssize_t count =
          readSome(archive, input_.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, inputLeft)), inputOffset);
      if (count <= 0) return Result::Damaged;
      stream_.next_in = input_.data();
      stream_.avail_in = static_cast<uInt>(count);
      inputOffset += static_cast<std::uint64_t>(count);
      inputLeft -= static_cast<std::uint64_t>(count);
    }
    // Room for one byte more than declared, which shows an entry that hides more.
    const std::uint64_t wanted = entry.uncompressedSize - delivered;
    stream_.next_out = output_.data();
    // For example, with 10 bytes declared and none delivered, the room is 11. If inflate fills all
    // 11, the sink gets 10 and the extra byte makes the entry Damaged.
    stream_.avail_out = static_cast<uInt>(std::min<std::uint64_t>(output_.size(), wanted + 1));
    const uInt room = stream_.avail_out;
    const uInt inputBefore = stream_.avail_in;
    const int status = ::inflate(&stream_, Z_NO_FLUSH);
    const std::size_t made = room - stream_.avail_out;
    const auto usable = static_cast<std::size_t>(std::min<std::uint64_t>(made, wanted));
    crc = checksum(crc, output_.data(), usable);
    if (usable > 0 && !sink(reinterpret_cast<const char*>(output_.data()), usable)) return Result::NotWritten;
    delivered += usable;
    if (made > usable) return Result::Damaged;
    if (status == Z_STREAM_END) break;
    // Z_BUF_ERROR only means that this call could make no progress; the stuck test below decides
    // whether that is fatal. When the reader is stuck but input is still left in the file, the
    // next pass reads more.
    if (status != Z_OK && status != Z_BUF_ERROR) return Result::Damaged;
    const bool stuck = made == 0 && stream_.avail_in == inputBefore;
    // No progress without new input to give: the data was cut short.
    if (stuck && !(stream_.avail_in == 0 && inputLeft > 0)) return Result::Damaged;
  }
  // A stream that ends early leaves `delivered` short of the declared size and is Damaged.
  return delivered == entry.uncompressedSize && crc == entry.crc ? Result::Complete : Result::Damaged;
}

}  // namespace platform::kits::zip
