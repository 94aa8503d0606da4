/*
 * Creates, reopens and removes download files in the app's tmp folder, each held through a
 * descriptor that carries a non-blocking exclusive flock. create() picks a fresh random name with
 * O_EXCL, and reopen() takes up a paused file by name and cuts it to the saved length.
 * purgeOrphans() and discard() remove a file only once they can lock it, which fails while a task
 * still holds it. Every name passes isPartialFileName before it is joined to the folder.
 */
#include "platform/net/PartialFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/storage/AppHome.h"
#include "platform/storage/FileManager.h"

namespace platform {
namespace {

constexpr std::string_view kPrefix = "download-";
constexpr std::string_view kSuffix = ".partial";
// The random part of a name.
constexpr std::size_t kRandomLength = 6;
// Names already taken are tried again with new random parts, this many times at most.
constexpr int kMostNameAttempts = 100;

// LOCK_NB makes this fail at once, rather than wait, when another descriptor holds the lock.
bool lockExclusively(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

// The file of that name in the tmp folder, opened and locked, without following a link.
files::FileDescriptor openLocked(const std::string& path) {
  files::FileDescriptor descriptor(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  if (!descriptor.isOpen() || !lockExclusively(descriptor.get())) return {};
  struct stat status {};
  // Checked on the opened descriptor itself, so a folder or device under that name is refused.
  if (::fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return descriptor;
}

}  // namespace

// Exactly 23 bytes (9 of prefix, 6 random, 8 of suffix) with no "/", so the name cannot reach
// outside the tmp folder.
bool PartialFile::isPartialFileName(std::string_view name) {
  return name.size() == kPrefix.size() + kRandomLength + kSuffix.size() && name.starts_with(kPrefix) &&
         name.ends_with(kSuffix) && name.find('/') == std::string_view::npos;
}

std::optional<PartialFile> PartialFile::create() {
  const std::string folder = apphome::temporaryDirectory();
  for (int attempt = 0; attempt < kMostNameAttempts; ++attempt) {
    const std::string name = std::string(kPrefix) + UUID().UUIDString().substr(0, kRandomLength) + std::string(kSuffix);
    std::string path = path::appendingPathComponent(folder, name);
    // 0666 as any new file: the kernel applies the umask.
    files::FileDescriptor descriptor(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!descriptor.isOpen()) {
      // A taken name draws a new random part; any other failure ends here with open's errno.
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // Nobody else knows the name yet, so the lock cannot be taken.
    if (!lockExclusively(descriptor.get())) {
      // Saved so that unlink cannot overwrite the errno the caller reads.
      const int errorNumber = errno;
      ::unlink(path.c_str());
      errno = errorNumber;
      return std::nullopt;
    }
    return PartialFile(std::move(descriptor), std::move(path));
  }
  errno = EEXIST;
  return std::nullopt;
}

std::optional<PartialFile> PartialFile::reopen(std::string_view name, std::uint64_t length) {
  if (!isPartialFileName(name)) return std::nullopt;
  std::string path = path::appendingPathComponent(apphome::temporaryDirectory(), name);
  files::FileDescriptor descriptor = openLocked(path);
  if (!descriptor.isOpen()) return std::nullopt;
  PartialFile file(std::move(descriptor), std::move(path));
  struct stat status {};
  // A file shorter than the saved offset cannot continue and is removed; a longer one is cut back,
  // dropping the bytes past the offset.
  if (::fstat(file.descriptor_.get(), &status) != 0 || static_cast<std::uint64_t>(status.st_size) < length ||
      !file.truncate(length)) {
    file.remove();
    return std::nullopt;
  }
  return file;
}

void PartialFile::purgeOrphans() {
  const std::string folder = apphome::temporaryDirectory();
  const auto names = files::contentsOfDirectoryAtPath(folder);
  if (!names) return;
  for (const std::string& name : *names) discard(name);
}

void PartialFile::discard(std::string_view name) {
  if (!isPartialFileName(name)) return;
  const std::string path = path::appendingPathComponent(apphome::temporaryDirectory(), name);
  // Held locked while it goes, so that no task can take it up halfway.
  const files::FileDescriptor unheld = openLocked(path);
  if (!unheld.isOpen()) return;
  if (::unlink(path.c_str()) == 0) log("removed the partial download %s that no task held", path.c_str());
}

std::string PartialFile::name() const { return path::lastPathComponent(path_); }

bool PartialFile::truncate(std::uint64_t length) {
  if (::ftruncate(descriptor_.get(), static_cast<off_t>(length)) != 0) return false;
  // Moves the write position to the new end so that the next write() appends: after
  // truncate(4096), a write lands at byte 4096.
  return ::lseek(descriptor_.get(), static_cast<off_t>(length), SEEK_SET) >= 0;
}

bool PartialFile::write(const void* bytes, std::size_t length) {
  return files::writeAll(descriptor_.get(), bytes, length);
}

void PartialFile::remove() {
  ::unlink(path_.c_str());
  descriptor_.reset();
}

}  // namespace platform
