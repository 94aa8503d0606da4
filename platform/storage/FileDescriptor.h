#pragma once

#include <cstddef>
#include <utility>

// Small pieces for code that works on file descriptors directly (the file manager, archive
// extraction): an owner that closes, and a write that does not stop short.
namespace platform::files {

// Owns a file descriptor (or none, -1) and closes it when destroyed. close() is for callers
// that need close's own result, as writers do.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() { reset(); }

  [[nodiscard]] int get() const { return descriptor_; }
  [[nodiscard]] bool isOpen() const { return descriptor_ >= 0; }
  [[nodiscard]] int release() { return std::exchange(descriptor_, -1); }
  void reset(int descriptor = -1);
  // Closes now; false (with errno) when close failed, which for a written file can mean
  // that data was lost.
  [[nodiscard]] bool close();

 private:
  int descriptor_ = -1;
};

// Writes all `size` bytes, going on after short writes and interruptions. False with errno
// on failure.
[[nodiscard]] bool writeAll(int descriptor, const void* bytes, std::size_t size);

}  // namespace platform::files
