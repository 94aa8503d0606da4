#include "platform/storage/FileManager.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileDescriptor.h"
#include "platform/storage/FileManagerInternal.h"
#include "platform/storage/FolderWalker.h"
#include "platform/storage/ParallelWork.h"

namespace platform::files {
namespace {

// Opens a folder itself, never a link to one.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The most one copy call is asked for; the kernel caps it lower anyway.
constexpr std::size_t kCopyChunk = std::size_t{1} << 30;
// What a copy tries first, before it knows that the file system copies in the kernel.
constexpr std::size_t kFirstChunk = std::size_t{1} << 20;
// From this size on, a file's room is reserved before it is copied.
constexpr std::uint64_t kLargeFile = std::uint64_t{64} << 20;

struct CloseFolderStream {
  void operator()(DIR* stream) const { ::closedir(stream); }
};
using FolderStream = std::unique_ptr<DIR, CloseFolderStream>;

bool logFailure(const char* what, const std::string& path) {
  const int errorNumber = errno;
  log("could not %s %s: %s", what, path.c_str(), std::strerror(errorNumber));
  errno = errorNumber;
  return false;
}

bool logFailure(const char* what, const std::string& source, const std::string& destination) {
  const int errorNumber = errno;
  log("could not %s %s to %s: %s", what, source.c_str(), destination.c_str(), std::strerror(errorNumber));
  errno = errorNumber;
  return false;
}

Date dateOf(const struct statx_timestamp& time) {
  return Date{static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9};
}

FileType typeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISLNK(mode)) return FileType::SymbolicLink;
  return FileType::Other;
}

bool isDotOrDotDot(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// An open folder's entries; the stream owns the descriptor.
FolderStream streamOf(FileDescriptor folder) {
  DIR* stream = ::fdopendir(folder.get());
  if (stream) (void)folder.release();
  return FolderStream(stream);
}

// sendfile works between any two regular files, where copy_file_range refuses some pairs
// of file systems.
bool sendContents(int from, int to) {
  for (;;) {
    const ssize_t sent = ::sendfile(to, from, nullptr, kCopyChunk);
    if (sent == 0) return true;
    if (sent < 0 && errno != EINTR) return false;
  }
}

// Copies `size` bytes in the kernel (sharing blocks where the file system can). The first
// chunk goes through both descriptors' offsets, so that a file system that refuses
// copy_file_range switches to sendfile where it stopped. Once the kernel copies, a large
// file's room is reserved in one go: the file system lays it out at once, not chunk by chunk
// (threads copying ranges at once were slower still, each waiting for the file's lock).
bool copyContents(int from, int to, std::uint64_t size) {
  std::uint64_t done = 0;
  while (done < size) {
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, size - done));
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, done == 0 ? std::min(wanted, kFirstChunk) : wanted, 0);
    if (copied == 0) break;  // the file shrank meanwhile
    if (copied > 0) {
      if (done == 0 && size >= kLargeFile) (void)::fallocate(to, 0, 0, static_cast<off_t>(size));
      done += static_cast<std::uint64_t>(copied);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      return sendContents(from, to);
    }
    return false;
  }
  // Of a file that shrank meanwhile, only what was copied: not the room reserved for the rest.
  return done == size || ::ftruncate(to, static_cast<off_t>(done)) == 0;
}

enum class CopyOutcome { Copied, TargetNotMade, Incomplete };

CopyOutcome copyFile(int fromFolder, const char* fromName, int toFolder, const char* toName,
                     const struct stat& status) {
  FileDescriptor from(::openat(fromFolder, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!from.isOpen()) return CopyOutcome::TargetNotMade;
  // Private until its contents and mode are in place.
  FileDescriptor to(::openat(toFolder, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!to.isOpen()) return CopyOutcome::TargetNotMade;
  const bool copied = copyContents(from.get(), to.get(), static_cast<std::uint64_t>(status.st_size)) &&
                      ::fchmod(to.get(), status.st_mode & 0777) == 0 && to.close();
  return copied ? CopyOutcome::Copied : CopyOutcome::Incomplete;
}

CopyOutcome copyLink(int fromFolder, const char* fromName, int toFolder, const char* toName) {
  char target[PATH_MAX];
  const ssize_t length = ::readlinkat(fromFolder, fromName, target, sizeof target);
  if (length < 0) return CopyOutcome::TargetNotMade;
  if (static_cast<std::size_t>(length) == sizeof target) {
    errno = ENAMETOOLONG;
    return CopyOutcome::TargetNotMade;
  }
  target[length] = '\0';
  return ::symlinkat(target, toFolder, toName) == 0 ? CopyOutcome::Copied : CopyOutcome::TargetNotMade;
}

// A folder tree copied in three passes: the walk makes the folders (owner-only and writable
// while they fill) and copies links as it finds them; then the files are copied, by a few
// threads when there are many; last the folders get their modes, deepest first.
class TreeCopy {
 public:
  CopyOutcome copy(int fromFolder, const char* fromName, int toFolder, const char* toName, const struct stat& status);

 private:
  struct Folder {
    std::vector<std::string> path;  // below the top folder
    mode_t mode;
  };
  struct File {
    std::size_t folder;
    std::string name;
    struct stat status;
  };

  bool walk(int from, int to, std::size_t folder);
  bool copyFiles(int fromTop, int toTop);
  bool setModes(int toTop);

  std::vector<Folder> folders_;
  std::vector<File> files_;
  std::uint64_t bytes_ = 0;
};

CopyOutcome TreeCopy::copy(int fromFolder, const char* fromName, int toFolder, const char* toName,
                           const struct stat& status) {
  const FileDescriptor from(::openat(fromFolder, fromName, kFolderFlags));
  if (!from.isOpen()) return CopyOutcome::TargetNotMade;
  if (::mkdirat(toFolder, toName, 0700) != 0) return CopyOutcome::TargetNotMade;
  const FileDescriptor to(::openat(toFolder, toName, kFolderFlags));
  folders_.push_back({{}, status.st_mode & 0777});
  const bool copied = to.isOpen() && walk(from.get(), to.get(), 0) && copyFiles(from.get(), to.get()) &&
                      setModes(to.get());
  return copied ? CopyOutcome::Copied : CopyOutcome::Incomplete;
}

bool TreeCopy::walk(int from, int to, std::size_t folder) {
  // A listing of its own, so that `from` stays free for the entries' calls.
  FolderStream entries = streamOf(FileDescriptor(::openat(from, ".", kFolderFlags)));
  if (!entries) return false;
  errno = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    const char* name = entry->d_name;
    if (isDotOrDotDot(name)) continue;
    struct stat status {};
    if (::fstatat(from, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISREG(status.st_mode)) {
      files_.push_back({folder, name, status});
      bytes_ += static_cast<std::uint64_t>(status.st_size);
    } else if (S_ISLNK(status.st_mode)) {
      if (copyLink(from, name, to, name) != CopyOutcome::Copied) return false;
    } else if (S_ISDIR(status.st_mode)) {
      const FileDescriptor fromBelow(::openat(from, name, kFolderFlags));
      if (!fromBelow.isOpen() || ::mkdirat(to, name, 0700) != 0) return false;
      const FileDescriptor toBelow(::openat(to, name, kFolderFlags));
      std::vector<std::string> path = folders_[folder].path;
      path.emplace_back(name);
      folders_.push_back({std::move(path), status.st_mode & 0777});
      if (!toBelow.isOpen() || !walk(fromBelow.get(), toBelow.get(), folders_.size() - 1)) return false;
    } else {
      errno = ENOTSUP;  // devices, pipes and sockets are not the app's to copy
      return false;
    }
    errno = 0;
  }
  return errno == 0;
}

bool TreeCopy::copyFiles(int fromTop, int toTop) {
  struct Copier {
    FolderWalker from;
    FolderWalker to;
  };
  return forEachIndex(
      files_.size(), bytes_,
      [&] { return Copier{FolderWalker(fromTop, MissingFolders::Fail), FolderWalker(toTop, MissingFolders::Fail)}; },
      [&](Copier& copier, std::size_t index) {
        const File& file = files_[index];
        const std::vector<std::string>& path = folders_[file.folder].path;
        const int from = copier.from.open(path);
        const int to = from < 0 ? -1 : copier.to.open(path);
        return to >= 0 &&
               copyFile(from, file.name.c_str(), to, file.name.c_str(), file.status) == CopyOutcome::Copied;
      });
}

bool TreeCopy::setModes(int toTop) {
  for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) {
    const FileDescriptor opened = openFolderBelow(toTop, folder->path, MissingFolders::Fail);
    if (!opened.isOpen() || ::fchmod(opened.get(), folder->mode) != 0) return false;
  }
  return true;
}

CopyOutcome copyEntry(int fromFolder, const char* fromName, int toFolder, const char* toName) {
  struct stat status {};
  if (::fstatat(fromFolder, fromName, &status, AT_SYMLINK_NOFOLLOW) != 0) return CopyOutcome::TargetNotMade;
  switch (status.st_mode & S_IFMT) {
    case S_IFREG:
      return copyFile(fromFolder, fromName, toFolder, toName, status);
    case S_IFDIR:
      return TreeCopy().copy(fromFolder, fromName, toFolder, toName, status);
    case S_IFLNK:
      return copyLink(fromFolder, fromName, toFolder, toName);
    default:
      errno = ENOTSUP;  // devices, pipes and sockets are not the app's to copy
      return CopyOutcome::TargetNotMade;
  }
}

// Whether `path` is `folder` or lies below it; both already resolved.
bool isSameOrInside(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            (folder == "/" || path[folder.size()] == '/'));
}

std::optional<std::string> resolved(const std::string& path) {
  std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

bool isCopyIntoItself(const std::string& source, const std::string& destination) {
  const auto folder = resolved(source);
  const auto parent = resolved(path::deletingLastPathComponent(destination));
  return folder && parent && isSameOrInside(*parent, *folder);
}

// Opens the folder `name` of `parent` to empty it, giving the owner read, write and search
// permission first where it lacks them: a folder of mode 000 cannot even be opened before.
// Not open (errno set) when it is no folder or cannot be opened.
FileDescriptor openFolderToEmpty(int parent, const char* name) {
  FileDescriptor folder(::openat(parent, name, kFolderFlags));
  if (!folder.isOpen() && errno == EACCES && ::fchmodat(parent, name, 0700, AT_SYMLINK_NOFOLLOW) == 0) {
    folder.reset(::openat(parent, name, kFolderFlags));
  }
  struct stat status {};
  if (folder.isOpen() && ::fstat(folder.get(), &status) == 0 && (status.st_mode & 0700) != 0700) {
    (void)::fchmod(folder.get(), status.st_mode | 0700);
  }
  return folder;
}

// One folder on the way down a tree being removed: its name in the folder above, who it is
// (to recognise it when climbing back through ".."), and the entries in it that could not
// be removed, so that they are not tried again.
struct FolderBeingEmptied {
  std::string name;
  dev_t device = 0;
  ino_t inode = 0;
  std::unordered_set<std::string> kept;
};

std::optional<FolderBeingEmptied> describeFolder(int folder, std::string name) {
  struct stat status {};
  if (::fstat(folder, &status) != 0) return std::nullopt;
  return FolderBeingEmptied{std::move(name), status.st_dev, status.st_ino, {}};
}

// Removes the entries of `folder` that are not folders, up to the first folder not kept,
// whose name it answers; none once only kept entries are left. What cannot be removed is
// added to `kept`.
std::optional<std::string> removeFilesUpToAFolder(int folder, std::unordered_set<std::string>& kept) {
  // A listing of its own from the start: entries removed meanwhile are simply not listed.
  FolderStream entries = streamOf(FileDescriptor(::openat(folder, ".", kFolderFlags)));
  if (!entries) return std::nullopt;
  errno = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (isDotOrDotDot(entry->d_name) || kept.contains(name)) continue;
    if (entry->d_type == DT_DIR) return name;
    if (::unlinkat(folder, entry->d_name, 0) != 0) {
      if (errno == EISDIR) return name;
      kept.insert(name);
    }
    errno = 0;
  }
  if (errno != 0) kept.insert(".");  // the listing failed: what is left stays
  return std::nullopt;
}

// Removes what `name` in `parentFolder` is: a folder with its contents, anything else by
// unlinking it. Goes on after a failure, so that all that can go does. Walks the tree with
// one folder open at a time, climbing back through "..", so that no depth runs out of
// descriptors; a folder that is not the one it left below stops the walk.
bool removeTree(int parentFolder, const char* name) {
  FileDescriptor current = openFolderToEmpty(parentFolder, name);
  if (!current.isOpen()) {
    // Not a folder (any more): a file or a link, which unlinking removes without following.
    if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(parentFolder, name, 0) == 0;
    return false;
  }
  std::vector<FolderBeingEmptied> path;
  if (auto top = describeFolder(current.get(), name)) path.push_back(std::move(*top));
  bool removedAll = true;
  while (!path.empty()) {
    if (const auto subfolder = removeFilesUpToAFolder(current.get(), path.back().kept)) {
      FileDescriptor child = openFolderToEmpty(current.get(), subfolder->c_str());
      auto below = child.isOpen() ? describeFolder(child.get(), *subfolder) : std::nullopt;
      if (!below) {
        path.back().kept.insert(*subfolder);
        continue;
      }
      path.push_back(std::move(*below));
      current = std::move(child);
      continue;
    }
    removedAll = removedAll && path.back().kept.empty();
    if (path.size() == 1) break;
    FileDescriptor above(::openat(current.get(), "..", kFolderFlags));
    const FolderBeingEmptied& expected = path[path.size() - 2];
    const auto found = above.isOpen() ? describeFolder(above.get(), expected.name) : std::nullopt;
    if (!found || found->device != expected.device || found->inode != expected.inode) {
      log("stopped removing %s: a folder moved while it was being removed", name);
      return false;
    }
    const std::string emptied = std::move(path.back().name);
    path.pop_back();
    current = std::move(above);
    if (::unlinkat(current.get(), emptied.c_str(), AT_REMOVEDIR) != 0) path.back().kept.insert(emptied);
  }
  current.reset();
  return ::unlinkat(parentFolder, name, AT_REMOVEDIR) == 0 && removedAll;
}

// A replace across file systems copies the new file to a hidden name beside the original
// first: ".<UUID>.replacing".
constexpr std::string_view kHiddenCopySuffix = ".replacing";
constexpr std::size_t kUUIDLength = 36;

bool isUpperHexDigit(char character) {
  return (character >= '0' && character <= '9') || (character >= 'A' && character <= 'F');
}

bool isHiddenCopyName(std::string_view name) {
  if (name.size() != 1 + kUUIDLength + kHiddenCopySuffix.size() || !name.starts_with('.') ||
      !name.ends_with(kHiddenCopySuffix)) {
    return false;
  }
  for (std::size_t index = 0; index < kUUIDLength; ++index) {
    const char character = name[1 + index];
    const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
    if (dash ? character != '-' : !isUpperHexDigit(character)) return false;
  }
  return true;
}

bool lockExclusively(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

// The contents and permission bits of the regular file open as `source`, flushed to the disk.
bool fillCopy(int source, const struct stat& status, int copy) {
  return copyContents(source, copy, static_cast<std::uint64_t>(status.st_size)) &&
         ::fchmod(copy, status.st_mode & 0777) == 0 && ::fsync(copy) == 0;
}

// A hidden copy, held open with an exclusive lock from its making until the replace lets go
// of it, so that the lock tells a copy in use from one a killed process left.
struct HiddenCopy {
  std::string name;
  FileDescriptor descriptor;
};

// A copy of the regular file open as `source`, under a new hidden name in `folder`; none
// with errno set (and nothing left behind). Where the file system can, the copy fills
// without a name and gets one only once whole, so that a kill while it fills leaves nothing.
std::optional<HiddenCopy> flushedHiddenCopy(int source, const struct stat& status, int folder) {
  std::string name = "." + UUID().UUIDString() + std::string(kHiddenCopySuffix);
  FileDescriptor unnamed(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (unnamed.isOpen()) {
    if (!lockExclusively(unnamed.get()) || !fillCopy(source, status, unnamed.get())) return std::nullopt;
    const std::string open = "/proc/self/fd/" + std::to_string(unnamed.get());
    if (::linkat(AT_FDCWD, open.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) != 0) return std::nullopt;
    return HiddenCopy{std::move(name), std::move(unnamed)};
  }
  FileDescriptor copy(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!copy.isOpen()) return std::nullopt;
  if (lockExclusively(copy.get()) && fillCopy(source, status, copy.get())) {
    return HiddenCopy{std::move(name), std::move(copy)};
  }
  const int errorNumber = errno;
  ::unlinkat(folder, name.c_str(), 0);
  errno = errorNumber;
  return std::nullopt;
}

bool moveAcrossFileSystems(const std::string& source, const std::string& destination) {
  if (!copyItemAtPath(source, destination)) return false;
  if (!removeItemAtPath(source)) {
    log("moved %s to %s by copying, but the source could not be removed whole", source.c_str(),
        destination.c_str());
    return false;
  }
  return true;
}

}  // namespace

namespace detail {

bool moveWithoutReplaceFlag(const std::string& source, const std::string& destination) {
  struct stat status {};
  if (::lstat(source.c_str(), &status) != 0) return false;
  if (!S_ISDIR(status.st_mode)) {
    // link() does not follow a link at the source, so a link moves as itself.
    return ::link(source.c_str(), destination.c_str()) == 0 && ::unlink(source.c_str()) == 0;
  }
  // rename() replaces only an empty folder, and this one is ours: made just now, it proves
  // that the name was free.
  if (::mkdir(destination.c_str(), 0700) != 0) return false;
  if (::rename(source.c_str(), destination.c_str()) == 0) return true;
  const int errorNumber = errno;
  ::rmdir(destination.c_str());
  errno = errorNumber;
  return false;
}

}  // namespace detail

bool fileExistsAtPath(const std::string& path) {
  bool isDirectory = false;
  return fileExistsAtPath(path, isDirectory);
}

bool fileExistsAtPath(const std::string& path, bool& isDirectory) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  isDirectory = S_ISDIR(status.st_mode);
  return true;
}

std::optional<FileAttributes> attributesOfItemAtPath(const std::string& path) {
  struct statx status {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME,
              &status) != 0) {
    return std::nullopt;
  }
  FileAttributes attributes;
  attributes.type = typeOf(status.stx_mode);
  attributes.size = status.stx_size;
  attributes.modificationDate = dateOf(status.stx_mtime);
  if (status.stx_mask & STATX_BTIME) attributes.creationDate = dateOf(status.stx_btime);
  attributes.posixPermissions = status.stx_mode & 07777;
  return attributes;
}

std::optional<std::vector<std::string>> contentsOfDirectoryAtPath(const std::string& path) {
  FolderStream entries(::opendir(path.c_str()));
  if (!entries) return std::nullopt;
  std::vector<std::string> names;
  errno = 0;
  while (const dirent* entry = ::readdir(entries.get())) {
    if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
    errno = 0;
  }
  if (errno != 0) {
    logFailure("list", path);
    return std::nullopt;
  }
  return names;
}

bool createDirectoryAtPath(const std::string& path, IntermediateDirectories intermediates) {
  if (intermediates == IntermediateDirectories::DoNotCreate) {
    return ::mkdir(path.c_str(), 0777) == 0 || logFailure("create the folder", path);
  }
  std::string prefix;
  for (const std::string& component : path::pathComponents(path)) {
    prefix = path::appendingPathComponent(prefix, component);
    if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return logFailure("create the folder", prefix);
  }
  bool isDirectory = false;
  if (fileExistsAtPath(path, isDirectory) && isDirectory) return true;
  errno = ENOTDIR;
  return logFailure("create the folder", path);
}

bool moveItemAtPath(const std::string& source, const std::string& destination) {
  const std::string from = path::standardized(source);
  const std::string to = path::standardized(destination);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EXDEV) return moveAcrossFileSystems(from, to);
  const bool flagUnsupported = errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP;
  if (flagUnsupported && detail::moveWithoutReplaceFlag(from, to)) return true;
  return logFailure("move", from, to);
}

bool copyItemAtPath(const std::string& source, const std::string& destination) {
  const std::string from = path::standardized(source);
  const std::string to = path::standardized(destination);
  struct stat status {};
  if (::lstat(from.c_str(), &status) != 0) return logFailure("copy", from, to);
  if (S_ISDIR(status.st_mode) && isCopyIntoItself(from, to)) {
    errno = EINVAL;
    return logFailure("copy", from, to);
  }
  switch (copyEntry(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str())) {
    case CopyOutcome::Copied:
      return true;
    case CopyOutcome::TargetNotMade:
      return logFailure("copy", from, to);
    case CopyOutcome::Incomplete:
      logFailure("copy", from, to);
      (void)removeItemAtPath(to);
      return false;
  }
  return false;
}

std::optional<Error> replaceItemAtPath(const std::string& originalItemPath, const std::string& newItemPath) {
  const std::string original = path::standardized(originalItemPath);
  const std::string replacement = path::standardized(newItemPath);
  const auto failure = [&](const char* step) {
    const int errorNumber = errno;
    const std::string description = format("could not replace %s with %s (%s): %s", original.c_str(),
                                           replacement.c_str(), step, std::strerror(errorNumber));
    log("%s", description.c_str());
    Error error{POSIXErrorDomain, errorNumber, {}};
    error.userInfo[Error::localizedDescriptionKey] = description;
    return error;
  };

  const std::string name = path::lastPathComponent(original);
  if (name.empty() || name == "/" || isDotOrDotDot(name.c_str())) {
    errno = EINVAL;
    return failure("check its name");
  }
  const FileDescriptor folder(::open(path::deletingLastPathComponent(original).c_str(), kFolderFlags));
  if (!folder.isOpen()) return failure("open its folder");
  struct stat existing {};
  if (::fstatat(folder.get(), name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(existing.st_mode)) {
    errno = EISDIR;
    return failure("look at what is there");
  }
  if (::renameat(AT_FDCWD, replacement.c_str(), folder.get(), name.c_str()) == 0) return std::nullopt;
  if (errno != EXDEV) return failure("rename");

  const FileDescriptor source(::open(replacement.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!source.isOpen() || ::fstat(source.get(), &status) != 0) return failure("open the new file");
  if (!S_ISREG(status.st_mode)) {
    errno = EINVAL;
    return failure("open the new file");
  }
  const std::optional<HiddenCopy> copy = flushedHiddenCopy(source.get(), status, folder.get());
  if (!copy) return failure("copy it beside the original");
  if (::renameat(folder.get(), copy->name.c_str(), folder.get(), name.c_str()) != 0) {
    const std::optional<Error> error = failure("rename the copy");
    ::unlinkat(folder.get(), copy->name.c_str(), 0);
    return error;
  }
  ::fsync(folder.get());
  if (::unlink(replacement.c_str()) != 0) logFailure("remove the replaced item's source", replacement);
  return std::nullopt;
}

void removeAbandonedReplacementCopies(const std::string& folderPath) {
  const FileDescriptor folder(::open(folderPath.c_str(), kFolderFlags));
  const auto names = contentsOfDirectoryAtPath(folderPath);
  if (!folder.isOpen() || !names) return;
  for (const std::string& name : *names) {
    if (!isHiddenCopyName(name)) continue;
    const FileDescriptor copy(::openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened {};
    if (!copy.isOpen() || ::fstat(copy.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) continue;
    // Locked: a replace is still making it.
    if (!lockExclusively(copy.get())) continue;
    // Still under that name: a replace may have finished with it meanwhile.
    struct stat named {};
    if (::fstatat(folder.get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
      continue;
    }
    if (::unlinkat(folder.get(), name.c_str(), 0) == 0) {
      log("removed %s/%s, left by a replace that did not finish", folderPath.c_str(), name.c_str());
    }
  }
}

bool removeItemAtPath(const std::string& path) {
  const std::string target = path::standardized(path);
  return removeTree(AT_FDCWD, target.c_str()) || logFailure("remove", target);
}

bool createFileAtPath(const std::string& path, std::string_view contents) {
  FileFailure failure;
  if (writeFileAtomically(path, contents, failure)) return true;
  log("%s", failure.description.c_str());
  return false;
}

}  // namespace platform::files
