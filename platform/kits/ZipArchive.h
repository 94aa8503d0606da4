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
  // The most entries that all archives together may list, those of nested archives
  // included: empty files cost no bytes, yet each is an inode and time on the caller's thread.
  std::uint64_t maximumEntries = 100'000;
};

// The zip wrapper: extracts a ZIP archive into a folder. Blocking; callable from any thread.
// Large archives are written by a few threads while the caller waits.
//
// What it reads: stored and deflated entries, with ZIP64 sizes and offsets (entries and
// archives past 4 GiB). Other compression methods are refused as unsupported, and so is an
// encrypted entry: there is no password.
//
// What it restores: files (replacing a file or link of the same name, never writing through
// it; of two entries of one name the later wins), folders, modification dates (from the
// extended timestamp when the entry has one, else from the DOS date, which is local time),
// and, for archives made on Unix, permission bits (masked to 0777: no set-id or sticky bits;
// folders keep at least the owner's read, write and search bits, so that the app can always
// remove them) and symbolic links. Folders get their dates and modes last, once everything
// inside them is written.
//
// An entry that is itself a ZIP archive (a name ending in ".zip" in any case) is extracted,
// once its archive's files are written, into the folder that holds it and then removed; one
// that does not open as an archive stays as a file, and so does one nested deeper than the
// limit. An inner archive that fails part way stays as a file too: the extraction goes on
// with the rest and answers false, as it is not complete.
//
// What it refuses, leaving everything outside the destination untouched: anything but a
// regular file as the archive (a pipe is never opened for reading); an archive whose
// entries overlap one another or that lists more entries than the limit leaves (refused
// whole, before anything is made); an entry whose name is absolute, has a ".." component, or
// leads through a symbolic link (nothing is ever written through a link); a link whose
// target is absolute or could climb out of the folder its archive is extracted to (a
// relative target may start with "..", at most as many as the link is deep, and have no ".."
// after a name); an entry that would pass the byte limit. An entry never writes more than the
// size its archive declares, and must end with that size and its checksum.
//
// Extraction stops at the first entry that it refuses or cannot write and answers false;
// what was written stays, a file that failed halfway does not.
class ZipArchive {
 public:
  // Extracts the archive at `path` into the existing folder `destination`.
  [[nodiscard]] static bool unzipFileAtPath(const std::string& path, const std::string& destination,
                                            const ZipExtractionLimits& limits = {});
};

}  // namespace platform::kits
