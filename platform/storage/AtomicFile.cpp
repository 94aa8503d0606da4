#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/base/Format.h"
#include "platform/base/Path.h"

namespace platform::files {
namespace {

// Owns a file descriptor; closing is the caller's job where its result matters.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool isOpen() const { return descriptor_ >= 0; }
  [[nodiscard]] bool close() { return ::close(std::exchange(descriptor_, -1)) == 0; }

 private:
  int descriptor_;
};

bool fail(FileFailure& failure, const char* step, const std::string& path) {
  const int errorNumber = errno;
  failure = {errorNumber, format("%s %s: %s", step, path.c_str(), std::strerror(errorNumber))};
  return false;
}

bool writeAll(int descriptor, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(descriptor, contents.data(), contents.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = EIO;
      return false;
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::string folder = path::deletingLastPathComponent(path);
  return folder.empty() ? "." : folder;
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& contents, FileFailure& failure) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file.isOpen()) return fail(failure, "could not open", path);
  contents.clear();
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail(failure, "could not read", path);
    if (count == 0) return true;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
}

bool writeFileAtomically(const std::string& path, std::string_view contents,
                         FileFailure& failure) {
  std::string temporaryPath = path + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporaryPath.data(), O_CLOEXEC));
  if (!file.isOpen()) return fail(failure, "could not create a temporary file for", path);

  const bool written = writeAll(file.get(), contents) && ::fsync(file.get()) == 0 &&
                       file.close() && ::rename(temporaryPath.c_str(), path.c_str()) == 0;
  if (!written) {
    const int errorNumber = errno;
    ::unlink(temporaryPath.c_str());
    errno = errorNumber;
    return fail(failure, "could not write", path);
  }

  const std::string folder = folderOf(path);
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen() || ::fsync(directory.get()) != 0) {
    return fail(failure, "could not flush the folder of", path);
  }
  return true;
}

}  // namespace platform::files
