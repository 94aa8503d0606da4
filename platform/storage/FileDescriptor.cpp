/*
 * Closing helpers for FileDescriptor, plus a write that retries until every byte is written.
 */
#include "platform/storage/FileDescriptor.h"

#include <unistd.h>

#include <cerrno>

namespace platform::files {

void FileDescriptor::reset(int descriptor) {
  if (descriptor_ >= 0) ::close(descriptor_);
  descriptor_ = descriptor;
}

// release() clears the descriptor first, so the destructor never closes it a second time, even
// when close fails.
bool FileDescriptor::close() { return ::close(release()) == 0; }

bool writeAll(int descriptor, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t written = ::write(descriptor, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      // A write that makes no progress is reported as EIO rather than looped on forever.
      errno = EIO;
      return false;
    }
    next += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace platform::files
