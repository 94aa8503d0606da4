/*
 * Opens folders below a root with openat one component at a time, so a symbolic link anywhere on
 * the way fails the open instead of being followed. FolderWalker keeps the last folder it opened
 * and its path, so that asking for the same folder again reuses that one descriptor.
 */
#include "platform/storage/FolderWalker.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace platform::files {
namespace {

// Opens a folder itself, never a link to one.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

FileDescriptor openFolderBelow(int root, std::span<const std::string> components, MissingFolders missing) {
  // This works on a duplicate so that each step can replace `folder` without closing the caller's
  // root. If the dup fails, the loop stops at once.
  FileDescriptor folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (const std::string& component : components) {
    // After a failed openat, the remaining components are skipped, and the closed descriptor comes
    // back with that openat's errno.
    if (!folder.isOpen()) break;
    if (missing == MissingFolders::Make && ::mkdirat(folder.get(), component.c_str(), 0777) != 0 &&
        errno != EEXIST) {
      return FileDescriptor();
    }
    folder = FileDescriptor(::openat(folder.get(), component.c_str(), kFolderFlags));
  }
  return folder;
}

int FolderWalker::open(std::span<const std::string> components) {
  if (components.empty()) return root_;
  if (last_.isOpen() && std::equal(components.begin(), components.end(), lastPath_.begin(), lastPath_.end())) {
    return last_.get();
  }
  last_ = openFolderBelow(root_, components, missing_);
  lastPath_.assign(components.begin(), components.end());
  return last_.get();
}

}  // namespace platform::files
