#include "platform/storage/AppHome.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Path.h"

namespace platform::apphome {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string userHome() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  std::vector<char> buffer(16 * 1024);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) {
    return found->pw_dir;
  }
  return "/";
}

std::string homePath() {
  const std::string explicitHome = environment("VEXMO_HOME");
  if (!explicitHome.empty()) return path::standardized(explicitHome);
  // Relative XDG paths are to be ignored, as the base directory rules say.
  const std::string dataHome = environment("XDG_DATA_HOME");
  if (path::isAbsolutePath(dataHome)) return path::appendingPathComponent(dataHome, "vexmo");
  return path::appendingPathComponent(userHome(), ".local/share/vexmo");
}

// mkdir -p with mode 0755; a failure is logged and the path returned all the same, so that
// the caller's own file operation reports it where it matters.
std::string createdDirectory(const std::string& directory) {
  struct stat status {};
  if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return directory;
  int failure = 0;
  std::string partial;
  for (const std::string& component : path::pathComponents(directory)) {
    partial = path::appendingPathComponent(partial, component);
    if (::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) failure = errno;
  }
  if (::stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return directory;
  log("Could not create folder %s: %s", directory.c_str(),
      failure ? std::strerror(failure) : "a file is in the way");
  return directory;
}

std::string homeSubdirectory(const char* relativePath) {
  return createdDirectory(path::appendingPathComponent(homePath(), relativePath));
}

}  // namespace

std::string homeDirectory() { return createdDirectory(homePath()); }
std::string documentsDirectory() { return homeSubdirectory("Documents"); }
std::string libraryDirectory() { return homeSubdirectory("Library"); }
std::string preferencesDirectory() { return homeSubdirectory("Library/Preferences"); }
std::string temporaryDirectory() { return homeSubdirectory("tmp"); }

bool lockForThisProcess() {
  const std::string path = path::appendingPathComponent(homeDirectory(), ".lock");
  // Left open for the rest of the process: closing it would let the lock go.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    log("Could not open %s to lock the app home: %s", path.c_str(), std::strerror(errno));
    return true;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int failure = errno;
  ::close(fd);
  if (failure == EWOULDBLOCK) return false;
  log("Could not lock %s: %s", path.c_str(), std::strerror(failure));
  return true;
}

}  // namespace platform::apphome
