/*
 * Reads and checks a ZIP archive's central directory through pread on a descriptor, before any
 * entry is extracted. readDirectory takes the archive's size from fstat, and readCentral finds the
 * end record, plus the ZIP64 end record when a locator sits before it. readEntries turns each
 * central header into a DirectoryEntry, with readExtraFields filling in 64-bit sizes and the
 * timestamp, and locateData reads each local header to fix where the data starts. areSpansApart
 * runs twice around locateData: first on estimated spans, so that entries sharing a header are
 * refused before any local header is read, then on the real ones. Every failure becomes a
 * DirectoryProblem rather than a partial list.
 */
#include "platform/kits/ZipDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <span>

namespace platform::kits::zip {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kLongestComment = 0xFFFF;
constexpr std::uint16_t kZip64Tag = 0x0001;
constexpr std::uint16_t kExtendedTimestampTag = 0x5455;
constexpr std::uint32_t kSaturated32 = 0xFFFFFFFF;
constexpr std::uint16_t kSaturated16 = 0xFFFF;

using Bytes = std::span<const unsigned char>;

// Little-endian readers: the caller must already know that the bytes at `at` lie inside the span.
// read32 widens its top byte to 32 bits before shifting it by 24, so that shift never goes through
// a signed int.
std::uint16_t read16(Bytes bytes, std::size_t at) { return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8); }
std::uint32_t read32(Bytes bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t{bytes[at + 3]} << 24;
}
std::uint64_t read64(Bytes bytes, std::size_t at) {
  return read32(bytes, at) | std::uint64_t{read32(bytes, at + 4)} << 32;
}

// Fills `buffer` with exactly `size` bytes from `offset`, retrying after a signal interrupts a
// read and after short reads; it answers false on an error or on reaching the end of the file
// first. Being pread, it leaves the descriptor's own position alone.
bool readAt(int descriptor, std::vector<unsigned char>& buffer, std::size_t size, std::uint64_t offset) {
  buffer.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::pread(descriptor, buffer.data() + done, size - done, static_cast<off_t>(offset + done));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    done += static_cast<std::size_t>(count);
  }
  return true;
}

// Where the central directory lies and how many entries it holds.
struct Central {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint64_t end = 0;  // where the end records start: nothing of an entry may run past it
};

// The end record, searched from the end past a comment of any length, and the ZIP64 end
// record when a locator precedes it.
std::variant<Central, DirectoryProblem> readCentral(int archive, std::uint64_t archiveSize) {
  std::vector<unsigned char> tail;
  // With no comment the end record is the last kEndSize bytes, and a comment adds at most
  // kLongestComment, so the last kEndSize + kLongestComment bytes (or the whole file, if smaller)
  // hold it in any archive. A file shorter than kEndSize cannot hold one.
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(archiveSize, kEndSize + kLongestComment));
  if (tailSize < kEndSize || !readAt(archive, tail, tailSize, archiveSize - tailSize)) {
    return DirectoryProblem::NotAnArchive;
  }
  // The search starts at the last place where a whole end record fits and moves toward the start,
  // so the last signature found wins. The test after the loop is needed because the loop also
  // stops at offset 0 without a match.
  std::size_t at = tailSize - kEndSize + 1;
  do {
    --at;
  } while (at > 0 && read32(tail, at) != kEndSignature);
  if (read32(tail, at) != kEndSignature) return DirectoryProblem::NotAnArchive;

  const Bytes end(tail.data() + at, kEndSize);
  // central.end is the record's offset in the whole file: the tail's start plus `at`. For example,
  // a 1000-byte file with no comment gives tailSize 1000, `at` 978 and end 978.
  Central central{read16(end, 10), read32(end, 12), read32(end, 16), archiveSize - tailSize + at};
  // With fewer bytes before the end record than a locator takes, there is no room for ZIP64
  // records, so the 32-bit values stand.
  if (central.end < kZip64LocatorSize) return central;
  std::vector<unsigned char> locator;
  if (!readAt(archive, locator, kZip64LocatorSize, central.end - kZip64LocatorSize) ||
      read32(locator, 0) != kZip64LocatorSignature) {
    return central;
  }
  // A locator whose ZIP64 end record is missing or misplaced makes the archive Damaged, not
  // ignored. The record must lie wholly before the locator, and the sizes are compared before they
  // are subtracted, so nothing can wrap.
  const std::uint64_t recordOffset = read64(locator, 8);
  std::vector<unsigned char> record;
  if (central.end < kZip64LocatorSize + kZip64EndSize || recordOffset > central.end - kZip64LocatorSize - kZip64EndSize ||
      !readAt(archive, record, kZip64EndSize, recordOffset) || read32(record, 0) != kZip64EndSignature) {
    return DirectoryProblem::Damaged;
  }
  // Only values that are saturated in the 32-bit record are taken from the ZIP64 one. The end then
  // moves back to the ZIP64 record, so no entry may run into it.
  if (central.entries == kSaturated16) central.entries = read64(record, 32);
  if (central.size == kSaturated32) central.size = read64(record, 40);
  if (central.offset == kSaturated32) central.offset = read64(record, 48);
  central.end = recordOffset;
  return central;
}

// Reads the ZIP64 and extended timestamp fields of a central header's extra field.
bool readExtraFields(Bytes extra, DirectoryEntry& entry) {
  // Walks records of tag, length and data. A record whose length runs past the buffer ends the
  // walk and keeps what was read; only a ZIP64 record too short for the saturated values it must
  // hold is an error.
  while (extra.size() >= 4) {
    const std::uint16_t tag = read16(extra, 0);
    const std::size_t length = read16(extra, 2);
    if (length > extra.size() - 4) return true;  // a damaged extra field is ignored, as others do
    const Bytes data = extra.subspan(4, length);
    if (tag == kZip64Tag) {
      // Only the saturated fields are there, in this order.
      std::size_t at = 0;
      // The ZIP64 record holds 8 bytes for each saturated value only, in the order uncompressed
      // size, compressed size, offset. An entry with only its offset saturated therefore has the
      // offset in the first 8 bytes.
      for (std::uint64_t* field : {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset}) {
        if (*field != kSaturated32) continue;
        if (at + 8 > data.size()) return false;
        *field = read64(data, at);
        at += 8;
      }
    } else if (tag == kExtendedTimestampTag && length >= 5 && (data[0] & 1)) {
      entry.modificationTime = static_cast<std::int32_t>(read32(data, 1));
    }
    extra = extra.subspan(4 + length);
  }
  return true;
}

// Parses `count` central headers laid end to end. Each header, with its name, extra field and
// comment, must fit in what remains, so a count larger than the headers present gives Damaged
// instead of a read past the buffer.
std::variant<std::vector<DirectoryEntry>, DirectoryProblem> readEntries(Bytes directory, std::uint64_t count) {
  std::vector<DirectoryEntry> entries;
  // The reservation is bounded, since readDirectory has already capped `count` by the directory's
  // size and by maximumEntries.
  entries.reserve(static_cast<std::size_t>(count));
  std::size_t at = 0;
  for (std::uint64_t index = 0; index < count; ++index) {
    if (directory.size() - at < kCentralHeaderSize || read32(directory, at) != kCentralSignature) {
      return DirectoryProblem::Damaged;
    }
    const Bytes header = directory.subspan(at, kCentralHeaderSize);
    const std::size_t nameLength = read16(header, 28);
    const std::size_t extraLength = read16(header, 30);
    const std::size_t commentLength = read16(header, 32);
    if (directory.size() - at - kCentralHeaderSize < nameLength + extraLength + commentLength) {
      return DirectoryProblem::Damaged;
    }
    DirectoryEntry entry;
    entry.versionMadeBy = read16(header, 4);
    entry.flags = read16(header, 8);
    entry.method = read16(header, 10);
    entry.dosTime = read16(header, 12);
    entry.dosDate = read16(header, 14);
    entry.crc = read32(header, 16);
    entry.compressedSize = read32(header, 20);
    entry.uncompressedSize = read32(header, 24);
    entry.externalAttributes = read32(header, 38);
    entry.localHeaderOffset = read32(header, 42);
    const Bytes name = directory.subspan(at + kCentralHeaderSize, nameLength);
    entry.name.assign(name.begin(), name.end());
    if (!readExtraFields(directory.subspan(at + kCentralHeaderSize + nameLength, extraLength), entry)) {
      return DirectoryProblem::Damaged;
    }
    entries.push_back(std::move(entry));
    // The comment is skipped unread; `at` never passes directory.size(), because the lengths were
    // checked above.
    at += kCentralHeaderSize + nameLength + extraLength + commentLength;
  }
  return entries;
}

// Reads each entry's local header to learn where its data starts; the header must be there
// with a name of the same length (the central directory's name is the one used: some tools
// spell the local one differently).
bool locateData(int archive, std::vector<DirectoryEntry>& entries) {
  std::vector<unsigned char> header;
  for (DirectoryEntry& entry : entries) {
    if (!readAt(archive, header, kLocalHeaderSize, entry.localHeaderOffset) || read32(header, 0) != kLocalSignature ||
        read16(header, 26) != entry.name.size()) {
      return false;
    }
    // The local extra field may differ in length from the central one, so the offset uses the
    // local header's own length. The name length used is the central name's, which is why the two
    // must be equal.
    entry.dataOffset = entry.localHeaderOffset + kLocalHeaderSize + entry.name.size() + read16(header, 28);
  }
  return true;
}

// Whether each entry's header and data end before the next entry's header starts, and the
// last before the central directory. Before the local headers are read, their extra fields
// count as empty: that already shows entries that share a header, without reading any.
bool areSpansApart(const std::vector<DirectoryEntry>& entries, std::uint64_t directoryOffset, bool located) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> spans;  // start, end
  spans.reserve(entries.size());
  for (const DirectoryEntry& entry : entries) {
    // Bounding both values by the directory offset first keeps the sum below from overflowing, and
    // it refuses an entry that claims more data than precedes the directory.
    if (entry.compressedSize > directoryOffset || entry.localHeaderOffset > directoryOffset) return false;
    const std::uint64_t dataOffset =
        located ? entry.dataOffset : entry.localHeaderOffset + kLocalHeaderSize + entry.name.size();
    spans.emplace_back(entry.localHeaderOffset, dataOffset + entry.compressedSize);
  }
  // Once the spans are sorted by start, each need only end by the next one's start. For example,
  // headers at 0 and 100, the first with a 10-byte name and 80 bytes of data, give the span 0 to
  // 120, which passes 100, so the answer is false. Two entries sharing a header start at the same
  // place, and since every span is at least a header long, they always fail.
  std::sort(spans.begin(), spans.end());
  for (std::size_t index = 0; index < spans.size(); ++index) {
    const std::uint64_t limit = index + 1 < spans.size() ? spans[index + 1].first : directoryOffset;
    if (spans[index].second > limit) return false;
  }
  return true;
}

}  // namespace

const char* describe(DirectoryProblem problem) {
  switch (problem) {
    case DirectoryProblem::NotAnArchive:
      return "it is not a ZIP archive";
    case DirectoryProblem::Damaged:
      return "its directory is damaged";
    case DirectoryProblem::TooManyEntries:
      return "it holds more entries than an extraction may make";
    case DirectoryProblem::OverlappingEntries:
      return "its entries overlap";
  }
  // Reached only for a value outside the enumerators listed.
  return "";
}

std::variant<std::vector<DirectoryEntry>, DirectoryProblem> readDirectory(int archive,
                                                                          std::uint64_t maximumEntries) {
  struct stat status {};
  // Anything but a regular file is refused before any byte is read, so a pipe or a device is never
  // read from.
  if (::fstat(archive, &status) != 0 || !S_ISREG(status.st_mode)) return DirectoryProblem::NotAnArchive;
  const auto archiveSize = static_cast<std::uint64_t>(status.st_size);

  const auto found = readCentral(archive, archiveSize);
  if (const auto* problem = std::get_if<DirectoryProblem>(&found)) return *problem;
  const Central& central = std::get<Central>(found);
  // The directory must lie wholly between its own offset and the end records.
  if (central.offset > central.end || central.size > central.end - central.offset) return DirectoryProblem::Damaged;
  // Each entry takes at least a central header, which also bounds what a count can claim.
  if (central.entries > central.size / kCentralHeaderSize) return DirectoryProblem::Damaged;
  // The count is held to the caller's limit only once it is plausible, so a damaged count reports
  // Damaged rather than TooManyEntries. For example, a 460-byte directory can list at most 10
  // entries of 46 bytes.
  if (central.entries > maximumEntries) return DirectoryProblem::TooManyEntries;

  std::vector<unsigned char> directory;
  if (!readAt(archive, directory, static_cast<std::size_t>(central.size), central.offset)) {
    return DirectoryProblem::Damaged;
  }
  auto entries = readEntries(directory, central.entries);
  auto* list = std::get_if<std::vector<DirectoryEntry>>(&entries);
  // A parse failure returns the same variant, which now holds its DirectoryProblem.
  if (!list) return entries;
  // This first pass takes each local extra field as empty, which already catches entries that
  // share a header; the second pass, after locateData, uses the real data offsets.
  if (!areSpansApart(*list, central.offset, false)) return DirectoryProblem::OverlappingEntries;
  if (!locateData(archive, *list)) return DirectoryProblem::Damaged;
  if (!areSpansApart(*list, central.offset, true)) return DirectoryProblem::OverlappingEntries;
  return entries;
}

}  // namespace platform::kits::zip
