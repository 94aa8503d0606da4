#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// The directory of a ZIP archive, read from an open descriptor: what the zip wrapper needs
// to know of each entry before it extracts any. Private to the zip wrapper.
namespace platform::kits::zip {

inline constexpr std::uint16_t kStored = 0;
inline constexpr std::uint16_t kDeflated = 8;

// One entry as the central directory lists it, 64-bit sizes and offsets read from the
// ZIP64 field where the 32-bit ones are saturated.
struct DirectoryEntry {
  std::string name;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc = 0;
  std::uint32_t externalAttributes = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t uncompressedSize = 0;
  std::uint64_t localHeaderOffset = 0;
  // Where the entry's data starts, after its local header.
  std::uint64_t dataOffset = 0;
  // The modification time of the extended timestamp field (UTC), when there is one.
  std::optional<std::time_t> modificationTime;
};

enum class DirectoryProblem {
  // No end record: the file is not a ZIP archive at all.
  NotAnArchive,
  // The end record is there but what it points at is not a consistent directory.
  Damaged,
  // More entries than the caller may still make.
  TooManyEntries,
  // Two entries share data, or an entry's data runs into the directory: the trick that
  // makes a small archive expand to many entries.
  OverlappingEntries,
};

[[nodiscard]] const char* describe(DirectoryProblem problem);

// Reads the directory of the archive open at `archive` (any offset; read with pread) and
// checks it: every local header where its entry says (with a name of the same length), no two
// entries' headers and data overlapping, nothing running past the directory. Refuses an
// archive of more than `maximumEntries` entries before reading them.
[[nodiscard]] std::variant<std::vector<DirectoryEntry>, DirectoryProblem> readDirectory(int archive,
                                                                                      std::uint64_t maximumEntries);

}  // namespace platform::kits::zip
