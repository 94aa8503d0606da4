#pragma once

#include <cstdint>
#include <string>

namespace platform::kits {

// Bounds that keep a hostile archive from nesting without end or filling the disk.
struct ZipExtractionLimits {
  // How deep archives inside archives are extracted; one nested deeper stays a plain file.
  int maximumNestingDepth = 8;
  // The most bytes that all entries together may write, those of nested archives included.
  std::uint64_t maximumBytesWritten = std::uint64_t{64} << 30;
};

// The zip wrapper: extracts a ZIP archive into a folder. Blocking; callable from any thread.
//
// What it restores: files (replacing a file or link of the same name, never writing through
// it), folders, modification dates (from the extended timestamp when the entry has one, else
// from the DOS date, which is local time), and, for archives made on Unix, permission bits
// (masked to 0777: no set-id or sticky bits) and symbolic links. Folders get their dates and
// modes last, once everything inside them is written. There is no password: an encrypted
// entry fails.
//
// An entry that is itself a ZIP archive (a name ending in ".zip" in any case) is extracted
// into the folder that holds it and then removed; one that does not open as an archive stays
// as a file, and so does one nested deeper than the limit.
//
// What it refuses, leaving everything outside the destination untouched: an entry whose name
// is absolute, has a ".." component, or leads through a symbolic link (nothing is ever
// written through a link); a link whose target is absolute or could climb out of the folder
// its archive is extracted to (a relative target may start with "..", at most as many as the
// link is deep, and have no ".." after a name); an entry that would pass the byte limit.
// An entry never writes more than the size its archive declares, and must end with that size
// and its checksum.
//
// Extraction stops at the first entry that it refuses or cannot write and answers false; the
// entries before it stay, a file that failed halfway does not.
class ZipArchive {
 public:
  // Extracts the archive at `path` into the existing folder `destination`.
  [[nodiscard]] static bool unzipFileAtPath(const std::string& path, const std::string& destination,
                                            const ZipExtractionLimits& limits = {});
};

}  // namespace platform::kits
