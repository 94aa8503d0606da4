#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/storage/FileDescriptor.h"

// Private to platform/net.
namespace platform {

// The body of a download as it arrives: a file in the app's tmp folder, named
// "download-XXXXXX.partial", which the object holds open with an exclusive file lock. The
// lock lasts while a task owns the file, so that purgeOrphans() can tell the files that no
// live task writes. Move-only; the lock goes with the descriptor when it closes.
class PartialFile {
 public:
  // A new empty file with the mode the umask gives a new file (0644 for most), which the
  // finished download keeps; or none with errno set.
  [[nodiscard]] static std::optional<PartialFile> create();
  // The partial file of that name holding at least `length` bytes, cut to exactly that
  // length: how a paused download continues. None when it is missing, shorter (it is then
  // removed), not a regular file of ours, or still locked by a task.
  [[nodiscard]] static std::optional<PartialFile> reopen(std::string_view name, std::uint64_t length);
  // Removes every partial file in the tmp folder that no task holds locked, whichever
  // process made it.
  static void purgeOrphans();
  // Removes the partial file of that name unless a task holds it.
  static void discard(std::string_view name);
  [[nodiscard]] static bool isPartialFileName(std::string_view name);

  [[nodiscard]] const std::string& path() const { return path_; }
  [[nodiscard]] std::string name() const;
  // False with errno set.
  [[nodiscard]] bool truncate(std::uint64_t length);
  [[nodiscard]] bool write(const void* bytes, std::size_t length);
  // Lets go of the file (and its lock), leaving it in place.
  void close() { descriptor_.reset(); }
  // Removes the file, then lets go of it.
  void remove();

 private:
  PartialFile(files::FileDescriptor descriptor, std::string path)
      : descriptor_(std::move(descriptor)), path_(std::move(path)) {}

  files::FileDescriptor descriptor_;
  std::string path_;
};

}  // namespace platform
