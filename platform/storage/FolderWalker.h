#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/storage/FileDescriptor.h"

namespace platform::files {

enum class MissingFolders { Fail, Make };

// Opens the folder that `components` name below the open folder `root`, one component at a
// time and never through a symbolic link, making missing ones (mode 0777 less the umask)
// when asked. Not open (errno set, ELOOP for a link) when it cannot.
[[nodiscard]] FileDescriptor openFolderBelow(int root, std::span<const std::string> components,
                                             MissingFolders missing);

// Opens folders below one root for work that goes through a tree in order, keeping the last
// one open: neighbouring items mostly share a folder. One per thread; the root stays the
// caller's.
class FolderWalker {
 public:
  FolderWalker(int root, MissingFolders missing) : root_(root), missing_(missing) {}

  // The folder, or the root for no components; -1 (errno set) when it cannot be opened
  // safely. Valid until the next call.
  [[nodiscard]] int open(std::span<const std::string> components);

 private:
  const int root_;
  const MissingFolders missing_;
  FileDescriptor last_;
  std::vector<std::string> lastPath_;
};

}  // namespace platform::files
