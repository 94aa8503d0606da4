#include "platform/kits/ZipArchive.h"

#include <fcntl.h>
#include <minizip/unzip.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/storage/FileDescriptor.h"

namespace platform::kits {
namespace {

using files::FileDescriptor;

// Opens a folder itself, never a link to one.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// A link's target is a path, so no longer than the longest path.
constexpr std::uint64_t kLongestLinkTarget = 4095;
constexpr std::size_t kReadChunk = 256 * 1024;
// The host system in "version made by" whose external attributes carry a Unix mode.
constexpr unsigned long kMadeOnUnix = 3;
constexpr unsigned long kDosDirectoryAttribute = 0x10;
constexpr unsigned long kEncryptedFlag = 0x1;
constexpr unsigned kExtendedTimestampTag = 0x5455;
// Names and extra fields have 16-bit lengths.
constexpr std::size_t kLongestField = 0xFFFF;

using Archive = std::unique_ptr<void, decltype(&::unzClose)>;
using Components = std::vector<std::string>;

enum class EntryKind { File, Folder, Link };

struct Entry {
  std::string name;  // as the archive spells it, for messages
  EntryKind kind = EntryKind::File;
  std::optional<mode_t> permissions;  // masked to 0777; archives made on Unix only
  timespec modificationTime{};
  std::uint64_t size = 0;
  bool encrypted = false;
};

enum class Outcome { Extracted, Unreadable, Failed };

// A folder whose date and mode are set once the extraction is over, so that what is written
// into it later neither changes its date nor is kept out by a read-only mode.
struct PendingFolder {
  Components path;  // below the top extraction folder
  std::optional<mode_t> permissions;
  timespec modificationTime{};
};

// The path below the extraction folder that `name` gives, or none when it would land
// outside: an absolute name or a ".." anywhere. Empty and "." components fold away.
std::optional<Components> componentsBelowFolder(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
  Components components;
  for (const std::string& component : path::pathComponents(name)) {
    if (component == "..") return std::nullopt;
    if (component != ".") components.push_back(component);
  }
  return components;
}

// Whether a link `linkDepth` folders below the extraction folder, pointing at `target`,
// stays inside it. Its own folders are real ones (each was opened without following a
// link), so leading ".." climb no higher than those; a ".." after a name could climb out of
// wherever that name leads, if it is a link, so it is refused.
bool isLinkTargetInside(std::size_t linkDepth, std::string_view target) {
  if (target.empty() || target.front() == '/' || target.find('\0') != std::string_view::npos) return false;
  std::size_t climbs = 0;
  bool afterName = false;
  for (const std::string& component : path::pathComponents(target)) {
    if (component == ".") continue;
    if (component != "..") {
      afterName = true;
      continue;
    }
    if (afterName || ++climbs > linkDepth) return false;
  }
  return true;
}

bool isZipName(std::string_view name) {
  std::string extension = path::pathExtension(name);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "zip";
}

// The modification time of the extended timestamp field (seconds since 1970, UTC), when the
// extra field holds one with it.
std::optional<std::time_t> extendedTimestamp(std::span<const unsigned char> extra) {
  while (extra.size() >= 4) {
    const unsigned tag = extra[0] | extra[1] << 8;
    const std::size_t length = extra[2] | extra[3] << 8;
    if (length > extra.size() - 4) break;
    const auto data = extra.subspan(4, length);
    if (tag == kExtendedTimestampTag && length >= 5 && (data[0] & 1)) {
      const std::uint32_t seconds = data[1] | data[2] << 8 | data[3] << 16 | std::uint32_t{data[4]} << 24;
      return static_cast<std::int32_t>(seconds);
    }
    extra = extra.subspan(4 + length);
  }
  return std::nullopt;
}

std::time_t dosTime(const tm_unz& date) {
  std::tm local{};
  local.tm_year = static_cast<int>(date.tm_year) - 1900;
  local.tm_mon = static_cast<int>(date.tm_mon);
  local.tm_mday = static_cast<int>(date.tm_mday);
  local.tm_hour = static_cast<int>(date.tm_hour);
  local.tm_min = static_cast<int>(date.tm_min);
  local.tm_sec = static_cast<int>(date.tm_sec);
  local.tm_isdst = -1;  // DOS dates are wall-clock time, summer time or not
  return std::mktime(&local);
}

// minizip reads through stdio; this opens a stream on a descriptor the caller already holds,
// so that an archive is read from what was opened, not from whatever its name means later.
voidpf openDescriptorStream(voidpf, const void* descriptor, int) {
  const int copy = ::fcntl(*static_cast<const int*>(descriptor), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return nullptr;
  FILE* stream = ::fdopen(copy, "rb");
  if (!stream) ::close(copy);
  return stream;
}

Archive openArchive(int descriptor) {
  zlib_filefunc64_def functions;
  ::fill_fopen64_filefunc(&functions);
  functions.zopen64_file = &openDescriptorStream;
  return Archive(::unzOpen2_64(&descriptor, &functions), &::unzClose);
}

// Frees `leaf` for a new file or link: a file or link of that name goes (never a folder:
// unlinking one fails). A new name, never a file opened again, is what keeps a write off
// whatever that name was: a link, a hard link, or the very archive being read.
bool clearName(int parent, const char* leaf) { return ::unlinkat(parent, leaf, 0) == 0 || errno == ENOENT; }

// Opens the folder that `components` name below `root`, one component at a time and never
// through a link, making missing ones when asked. Not open (errno set) when it cannot.
FileDescriptor openFolder(int root, std::span<const std::string> components, bool makeMissing) {
  FileDescriptor folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
  for (const std::string& component : components) {
    if (!folder.isOpen()) break;
    if (makeMissing && ::mkdirat(folder.get(), component.c_str(), 0777) != 0 && errno != EEXIST) {
      return FileDescriptor();
    }
    folder = FileDescriptor(::openat(folder.get(), component.c_str(), kFolderFlags));
  }
  return folder;
}

// Gives the parent folders of one archive's entries, keeping the last one open: entries of
// one folder usually follow each other.
class FolderWalker {
 public:
  explicit FolderWalker(int root) : root_(root) {}

  // The folder, made when missing; -1 (errno set) when it cannot be opened safely.
  int open(std::span<const std::string> components) {
    if (components.empty()) return root_;
    if (last_.isOpen() &&
        std::equal(components.begin(), components.end(), lastPath_.begin(), lastPath_.end())) {
      return last_.get();
    }
    last_ = openFolder(root_, components, true);
    lastPath_.assign(components.begin(), components.end());
    return last_.get();
  }

 private:
  const int root_;
  FileDescriptor last_;
  Components lastPath_;
};

// One extraction, through all its nested archives: the limits, the bytes written so far and
// the folders to finish.
class Extraction {
 public:
  explicit Extraction(const ZipExtractionLimits& limits)
      : limits_(limits), buffer_(kReadChunk), name_(kLongestField + 1), extra_(kLongestField) {}

  // Extracts the archive open at `archive` into `folder`, which is `folderPath` below the top
  // extraction folder; `depth` is 0 for the top archive.
  Outcome extract(int archive, const std::string& archiveName, int folder, const Components& folderPath,
                  int depth);

  // Sets the dates and modes of the folders that entries named, deepest first.
  void finishFolders(int topFolder);

 private:
  struct Level {
    void* archive;
    const std::string& archiveName;
    FolderWalker& folders;
    const Components& folderPath;
    int depth;
  };

  bool extractEntry(const Level& level);
  std::optional<Entry> readEntry(const Level& level);
  bool writeFolder(const Level& level, const Entry& entry, const Components& components);
  bool writeFile(const Level& level, const Entry& entry, int parent, const std::string& leaf);
  bool writeLink(const Level& level, const Entry& entry, int parent, const Components& components);
  bool extractNested(const Level& level, int parent, const std::string& leaf, const Components& parentPath);
  bool readContents(const Level& level, const Entry& entry,
                    const std::function<bool(const char*, std::size_t)>& sink);
  bool entryFailed(const Level& level, const Entry& entry, const char* reason) const;

  const ZipExtractionLimits limits_;
  std::uint64_t bytesWritten_ = 0;
  std::vector<PendingFolder> pendingFolders_;
  std::vector<char> buffer_;
  std::vector<char> name_;
  std::vector<unsigned char> extra_;
};

Outcome Extraction::extract(int archive, const std::string& archiveName, int folder,
                            const Components& folderPath, int depth) {
  const Archive opened = openArchive(archive);
  if (!opened) return Outcome::Unreadable;

  FolderWalker folders(folder);
  const Level level{opened.get(), archiveName, folders, folderPath, depth};
  int step = ::unzGoToFirstFile(opened.get());
  for (; step == UNZ_OK; step = ::unzGoToNextFile(opened.get())) {
    if (!extractEntry(level)) break;
  }
  if (step == UNZ_END_OF_LIST_OF_FILE) return Outcome::Extracted;
  if (step != UNZ_OK) {
    log("zip: could not read the list of entries of %s (minizip error %d)", archiveName.c_str(), step);
  }
  return Outcome::Failed;
}

std::optional<Entry> Extraction::readEntry(const Level& level) {
  unz_file_info64 info{};
  if (::unzGetCurrentFileInfo64(level.archive, &info, name_.data(), name_.size(), extra_.data(),
                                extra_.size(), nullptr, 0) != UNZ_OK) {
    return std::nullopt;
  }

  Entry entry;
  entry.name.assign(name_.data(), info.size_filename);
  entry.size = info.uncompressed_size;
  entry.encrypted = (info.flag & kEncryptedFlag) != 0;
  const auto timestamp = extendedTimestamp(std::span(extra_).first(info.size_file_extra));
  entry.modificationTime.tv_sec = timestamp ? *timestamp : dosTime(info.tmu_date);

  const bool madeOnUnix = (info.version >> 8) == kMadeOnUnix;
  const auto mode = static_cast<mode_t>(info.external_fa >> 16);
  const bool hasMode = madeOnUnix && mode != 0;
  if (hasMode) entry.permissions = mode & 0777;
  if (hasMode && S_ISLNK(mode)) {
    entry.kind = EntryKind::Link;
  } else if (entry.name.ends_with('/') || (hasMode && S_ISDIR(mode)) ||
             (!hasMode && (info.external_fa & kDosDirectoryAttribute))) {
    entry.kind = EntryKind::Folder;
  }
  return entry;
}

bool Extraction::entryFailed(const Level& level, const Entry& entry, const char* reason) const {
  log("zip: did not extract the entry \"%s\" of %s: %s", entry.name.c_str(), level.archiveName.c_str(), reason);
  return false;
}

bool Extraction::extractEntry(const Level& level) {
  const std::optional<Entry> entry = readEntry(level);
  if (!entry) {
    log("zip: could not read an entry of %s", level.archiveName.c_str());
    return false;
  }
  const std::optional<Components> components = componentsBelowFolder(entry->name);
  if (!components) return entryFailed(level, *entry, "it would land outside the extraction folder");
  if (entry->encrypted) return entryFailed(level, *entry, "it is encrypted");
  if (components->empty()) {
    // Only a folder may name the extraction folder itself, and it has nothing to make.
    return entry->kind == EntryKind::Folder || entryFailed(level, *entry, "it has no name");
  }
  if (entry->kind == EntryKind::Folder) return writeFolder(level, *entry, *components);
  if (entry->size > limits_.maximumBytesWritten - bytesWritten_) {
    return entryFailed(level, *entry, "it would pass the limit of bytes an extraction may write");
  }

  const std::span<const std::string> parentPath(components->data(), components->size() - 1);
  const int parent = level.folders.open(parentPath);
  if (parent < 0) {
    return entryFailed(level, *entry, errno == ELOOP ? "it leads through a symbolic link" : std::strerror(errno));
  }
  if (entry->kind == EntryKind::Link) return writeLink(level, *entry, parent, *components);
  const std::string& leaf = components->back();
  if (!writeFile(level, *entry, parent, leaf)) return false;
  if (level.depth >= limits_.maximumNestingDepth || !isZipName(leaf)) return true;
  return extractNested(level, parent, leaf, Components(parentPath.begin(), parentPath.end()));
}

bool Extraction::writeFolder(const Level& level, const Entry& entry, const Components& components) {
  if (level.folders.open(components) < 0) {
    return entryFailed(level, entry, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  }
  Components path = level.folderPath;
  path.insert(path.end(), components.begin(), components.end());
  pendingFolders_.push_back({std::move(path), entry.permissions, entry.modificationTime});
  return true;
}

bool Extraction::readContents(const Level& level, const Entry& entry,
                              const std::function<bool(const char*, std::size_t)>& sink) {
  if (::unzOpenCurrentFile(level.archive) != UNZ_OK) return entryFailed(level, entry, "it cannot be read");
  // Asking for no more than the declared size is what keeps an entry from writing more.
  std::uint64_t read = 0;
  int count = 0;
  while (read < entry.size) {
    const auto wanted = static_cast<unsigned>(std::min<std::uint64_t>(buffer_.size(), entry.size - read));
    count = ::unzReadCurrentFile(level.archive, buffer_.data(), wanted);
    if (count <= 0) break;
    if (!sink(buffer_.data(), static_cast<std::size_t>(count))) {
      ::unzCloseCurrentFile(level.archive);
      return entryFailed(level, entry, std::strerror(errno));
    }
    read += static_cast<std::uint64_t>(count);
    bytesWritten_ += static_cast<std::uint64_t>(count);
  }
  // Closing checks the checksum once everything declared was read.
  const int closed = ::unzCloseCurrentFile(level.archive);
  if (count < 0 || read != entry.size || closed != UNZ_OK) {
    log("zip: the entry \"%s\" of %s is damaged: %llu of %llu bytes (minizip %d, %d)", entry.name.c_str(),
        level.archiveName.c_str(), static_cast<unsigned long long>(read),
        static_cast<unsigned long long>(entry.size), count, closed);
    return false;
  }
  return true;
}

bool Extraction::writeFile(const Level& level, const Entry& entry, int parent, const std::string& leaf) {
  // A new file (O_EXCL fails on anything, a link included, that took the name meanwhile),
  // private until its mode is set when it has one of its own.
  FileDescriptor file;
  if (clearName(parent, leaf.c_str())) {
    file.reset(::openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        entry.permissions ? 0600 : 0666));
  }
  if (!file.isOpen()) return entryFailed(level, entry, std::strerror(errno));

  const int descriptor = file.get();
  if (!readContents(level, entry, [descriptor](const char* bytes, std::size_t size) {
        return files::writeAll(descriptor, bytes, size);
      })) {
    // Half a file would pass for the whole one.
    ::unlinkat(parent, leaf.c_str(), 0);
    return false;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, entry.modificationTime};
  if ((entry.permissions && ::fchmod(descriptor, *entry.permissions) != 0) ||
      ::futimens(descriptor, times) != 0 || !file.close()) {
    return entryFailed(level, entry, std::strerror(errno));
  }
  return true;
}

bool Extraction::writeLink(const Level& level, const Entry& entry, int parent, const Components& components) {
  if (entry.size == 0 || entry.size > kLongestLinkTarget) {
    return entryFailed(level, entry, "its target is no path");
  }
  std::string target;
  if (!readContents(level, entry, [&target](const char* bytes, std::size_t size) {
        target.append(bytes, size);
        return true;
      })) {
    return false;
  }
  if (!isLinkTargetInside(components.size() - 1, target)) {
    return entryFailed(level, entry, "its target is outside the extraction folder");
  }
  const char* leaf = components.back().c_str();
  if (!clearName(parent, leaf) || ::symlinkat(target.c_str(), parent, leaf) != 0) {
    return entryFailed(level, entry, std::strerror(errno));
  }
  const timespec times[2] = {{0, UTIME_OMIT}, entry.modificationTime};
  (void)::utimensat(parent, leaf, times, AT_SYMLINK_NOFOLLOW);
  return true;
}

bool Extraction::extractNested(const Level& level, int parent, const std::string& leaf,
                               const Components& parentPath) {
  // Read under a name of its own, so that an entry named like it cannot overwrite it.
  const std::string readingName = ".extracting-" + UUID().UUIDString();
  if (::renameat(parent, leaf.c_str(), parent, readingName.c_str()) != 0) {
    log("zip: could not set %s aside to extract it: %s", leaf.c_str(), std::strerror(errno));
    return false;
  }
  FileDescriptor inner(::openat(parent, readingName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  Components innerPath = level.folderPath;
  innerPath.insert(innerPath.end(), parentPath.begin(), parentPath.end());
  const Outcome outcome =
      inner.isOpen() ? extract(inner.get(), leaf, parent, innerPath, level.depth + 1) : Outcome::Failed;
  if (outcome == Outcome::Extracted) return ::unlinkat(parent, readingName.c_str(), 0) == 0;
  if (::renameat(parent, readingName.c_str(), parent, leaf.c_str()) != 0) {
    log("zip: could not put %s back under its name (it is kept as %s): %s", leaf.c_str(), readingName.c_str(),
        std::strerror(errno));
  }
  // An entry that only looks like an archive is an ordinary file.
  return outcome == Outcome::Unreadable;
}

void Extraction::finishFolders(int topFolder) {
  for (auto pending = pendingFolders_.rbegin(); pending != pendingFolders_.rend(); ++pending) {
    const FileDescriptor folder = openFolder(topFolder, pending->path, false);
    const timespec times[2] = {{0, UTIME_OMIT}, pending->modificationTime};
    const bool finished = folder.isOpen() &&
                          (!pending->permissions || ::fchmod(folder.get(), *pending->permissions) == 0) &&
                          ::futimens(folder.get(), times) == 0;
    if (!finished) log("zip: could not set the date and mode of a folder: %s", std::strerror(errno));
  }
}

}  // namespace

bool ZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                 const ZipExtractionLimits& limits) {
  const FileDescriptor archive(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!archive.isOpen()) {
    log("zip: could not open %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  const FileDescriptor folder(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder.isOpen()) {
    log("zip: could not open the folder %s: %s", destination.c_str(), std::strerror(errno));
    return false;
  }
  Extraction extraction(limits);
  const Outcome outcome = extraction.extract(archive.get(), path, folder.get(), {}, 0);
  extraction.finishFolders(folder.get());
  if (outcome == Outcome::Unreadable) log("zip: %s is not a ZIP archive that can be read", path.c_str());
  return outcome == Outcome::Extracted;
}

}  // namespace platform::kits
