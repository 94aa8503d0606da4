/*
 * Reads whole files and writes them atomically, using FileDescriptor to own each descriptor. Every
 * failure goes through fail(), which records errno and a sentence naming the step and the path,
 * and returns false.
 */
#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/Format.h"
#include "platform/base/Path.h"
#include "platform/storage/FileDescriptor.h"

namespace platform::files {
namespace {

bool fail(FileFailure& failure, const char* step, const std::string& path) {
  // errno is read first, since format and strerror may change it.
  const int errorNumber = errno;
  failure = {errorNumber, format("%s %s: %s", step, path.c_str(), std::strerror(errorNumber))};
  return false;
}

// For a bare name such as "state.plist" the folder part is empty, so "." makes the flush open the
// current folder.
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
    // An interrupted read is tried again rather than reported.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return fail(failure, "could not read", path);
    if (count == 0) return true;
    contents.append(buffer, static_cast<std::size_t>(count));
  }
}

bool writeFileAtomically(const std::string& path, std::string_view contents, FileFailure& failure) {
  // mkostemp replaces the trailing XXXXXX in place and creates the file with mode 0600, which is
  // why the string's own buffer is passed.
  std::string temporaryPath = path + ".XXXXXX";
  FileDescriptor file(::mkostemp(temporaryPath.data(), O_CLOEXEC));
  if (!file.isOpen()) return fail(failure, "could not create a temporary file for", path);

  // Each step runs only if the one before succeeded; close's result counts because a failed close
  // can mean lost data.
  const bool written = writeAll(file.get(), contents.data(), contents.size()) && ::fsync(file.get()) == 0 &&
                       file.close() && ::rename(temporaryPath.c_str(), path.c_str()) == 0;
  if (!written) {
    // errno is saved because unlink may overwrite it; until the rename succeeds, the temporary
    // file still exists and is removed.
    const int errorNumber = errno;
    ::unlink(temporaryPath.c_str());
    errno = errorNumber;
    return fail(failure, "could not write", path);
  }

  // Flushing the folder makes the rename itself durable, not only the file's contents.
  const std::string folder = folderOf(path);
  FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!directory.isOpen() || ::fsync(directory.get()) != 0) {
    return fail(failure, "could not flush the folder of", path);
  }
  return true;
}

}  // namespace platform::files
