#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Date.h"
#include "platform/base/Error.h"

// The platform's file manager: tests, attributes, listing and the changes the app makes to
// its files. Paths are absolute (or relative to the working folder) and the path given is
// the caller's to trust; what lies below it is not: copying and removing a folder never
// follow a symbolic link found inside it. Stateless and blocking; callable from any thread.
// Failures answer false, no value or an error, and are logged with the system's reason.
namespace platform::files {

// The domain of errors that carry an errno as their code.
inline constexpr const char* POSIXErrorDomain = "POSIXErrorDomain";

enum class FileType { Regular, Directory, SymbolicLink, Other };

// An item's attributes, read without following a symbolic link at the path itself.
struct FileAttributes {
  FileType type = FileType::Other;
  std::uint64_t size = 0;  // a link's size is the length of its target text
  Date modificationDate;
  // When the file system records it; absent otherwise.
  std::optional<Date> creationDate;
  std::uint32_t posixPermissions = 0;  // mode bits 07777

  bool operator==(const FileAttributes&) const = default;
};

// Whether something exists at the path, following symbolic links: a link whose target is
// missing does not count. The second form also tells whether it is a folder.
[[nodiscard]] bool fileExistsAtPath(const std::string& path);
[[nodiscard]] bool fileExistsAtPath(const std::string& path, bool& isDirectory);

[[nodiscard]] std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path);

// The names of a folder's entries, hidden ones included, without "." and "..", in the order
// in which the file system lists them (not sorted). No value when the path is not a
// readable folder.
[[nodiscard]] std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path);

enum class IntermediateDirectories { DoNotCreate, Create };

// Makes a folder with the default mode (0777 less the umask). Without intermediates it fails
// when the parent is missing or anything exists at the path; with them it makes missing
// parents too and succeeds when the path is already a folder.
[[nodiscard]] bool createDirectoryAtPath(const std::string& path, IntermediateDirectories intermediates);

// Moves a file, folder or link to a new path, never replacing what is there: an existing
// destination makes it fail. Across file systems the item is copied, then the source
// removed; a failed copy leaves nothing at the destination.
[[nodiscard]] bool moveItemAtPath(const std::string& source, const std::string& destination);

// Copies a file, a link (as a link, never what it points to) or a folder with everything in
// it to a destination that must not exist yet. Contents are copied in the kernel; a folder's
// many files, and a large file's ranges, by a few threads while the caller waits. Files keep their contents and permission
// bits (0777, no set-id bits); folders too. Other kinds of file (devices, pipes, sockets)
// make it fail, and so does copying a folder into itself. A failed copy removes what it had
// made, so the destination is either complete or absent.
[[nodiscard]] bool copyItemAtPath(const std::string& source, const std::string& destination);

// Puts the file at `newItemPath` in place of what is at `originalItemPath`: nothing, a file,
// or a link, which is replaced as a link, never written through; the original's folder may
// not be a link itself. A folder at the original path is refused (EISDIR), and so is a name of
// "", "." or ".." (EINVAL). On one file system this is one rename(2), so the path holds
// the old file or the new one, never a mix; across file systems the new file is copied to a
// hidden name beside the original (".<UUID>.replacing"), flushed to the disk, renamed over
// it, then removed. Where the file system allows, the copy gets that name only once whole,
// so a process killed while copying leaves nothing; elsewhere it leaves the hidden copy,
// which removeAbandonedReplacementCopies() removes. The new file keeps its own permission
// bits. None on success, else a POSIXErrorDomain error whose code is the errno; the
// original path is then as it was.
[[nodiscard]] std::optional<Error> replaceItemAtPath(const std::string& originalItemPath,
                                                     const std::string& newItemPath);

// Removes the hidden copies in `folder` (not below it) that replaceItemAtPath() left when
// its process was killed; a copy that a replace still makes, in this process or another, is
// left alone.
void removeAbandonedReplacementCopies(const std::string& folder);

// Removes a file, a link (not its target) or a folder with everything in it, at any depth
// (it holds two descriptors at a time, not one per level). Links inside are removed, never
// followed. Folders without read, write or search permission for the owner are given them,
// mode 000 included, so that what the app extracted read-only can still be removed. False
// when nothing was at the path or something could not be removed (what could be is gone).
[[nodiscard]] bool removeItemAtPath(const std::string& path);

// Writes a whole file atomically (mode 0600): the old contents or the new, never a mix.
[[nodiscard]] bool createFileAtPath(const std::string& path, std::string_view contents);

}  // namespace platform::files
