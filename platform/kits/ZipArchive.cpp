#include "platform/kits/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/base/UUID.h"
#include "platform/kits/ZipDirectory.h"
#include "platform/kits/ZipEntryReader.h"
#include "platform/storage/FileDescriptor.h"
#include "platform/storage/FolderWalker.h"
#include "platform/storage/ParallelWork.h"

namespace platform::kits {
namespace {

using files::FileDescriptor;
using files::FolderWalker;
using files::MissingFolders;
using zip::DirectoryEntry;
using zip::EntryReader;

// A link's target is a path, so no longer than the longest path.
constexpr std::uint64_t kLongestLinkTarget = 4095;
// The host system in "version made by" whose external attributes carry a Unix mode.
constexpr unsigned kMadeOnUnix = 3;
constexpr std::uint32_t kDosDirectoryAttribute = 0x10;
constexpr std::uint16_t kEncryptedFlag = 0x1;
// What the app needs of a folder it made, to list it and remove what is in it.
constexpr mode_t kOwnerFolderBits = 0700;

using Components = std::vector<std::string>;

enum class EntryKind { File, Folder, Link };

struct Entry {
  EntryKind kind = EntryKind::File;
  std::optional<mode_t> permissions;  // masked to 0777; archives made on Unix only
  timespec modificationTime{};
};

enum class Outcome { Extracted, Unreadable, Failed };

// A folder whose date and mode are set once the extraction is over, so that what is written
// into it later neither changes its date nor is kept out by a read-only mode.
struct PendingFolder {
  Components path;  // below the top extraction folder
  std::optional<mode_t> permissions;
  timespec modificationTime{};
};

// A file entry of one archive, written once all its archive's entries are planned.
struct PlannedFile {
  const DirectoryEntry* source;
  Entry entry;
  Components components;
  bool superseded = false;  // a later entry of the same name takes its place
  bool written = false;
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

std::string joined(const Components& components) {
  std::string path;
  for (const std::string& component : components) path += component + '/';
  return path;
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

std::time_t dosTime(std::uint16_t time, std::uint16_t date) {
  std::tm local{};
  local.tm_year = (date >> 9) + 80;
  local.tm_mon = ((date >> 5) & 0xF) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = (time & 0x1F) * 2;
  local.tm_isdst = -1;  // DOS dates are wall-clock time, summer time or not
  return std::mktime(&local);
}

Entry describeEntry(const DirectoryEntry& source) {
  Entry entry;
  entry.modificationTime.tv_sec = source.modificationTime ? *source.modificationTime
                                                          : dosTime(source.dosTime, source.dosDate);
  const bool madeOnUnix = (source.versionMadeBy >> 8) == kMadeOnUnix;
  const auto mode = static_cast<mode_t>(source.externalAttributes >> 16);
  const bool hasMode = madeOnUnix && mode != 0;
  if (hasMode) entry.permissions = mode & 0777;
  if (hasMode && S_ISLNK(mode)) {
    entry.kind = EntryKind::Link;
  } else if (source.name.ends_with('/') || (hasMode && S_ISDIR(mode)) ||
             (!hasMode && (source.externalAttributes & kDosDirectoryAttribute))) {
    entry.kind = EntryKind::Folder;
  }
  return entry;
}

// Frees `leaf` for a new file or link: a file or link of that name goes (never a folder:
// unlinking one fails). A new name, never a file opened again, is what keeps a write off
// whatever that name was: a link, a hard link, or the very archive being read.
bool clearName(int parent, const char* leaf) { return ::unlinkat(parent, leaf, 0) == 0 || errno == ENOENT; }

const char* whyNotOpened() { return errno == ELOOP ? "it leads through a symbolic link" : std::strerror(errno); }

// One extraction, through all its nested archives: the limits, what they leave, and the
// folders to finish.
class Extraction {
 public:
  explicit Extraction(const ZipExtractionLimits& limits)
      : limits_(limits), bytesLeft_(limits.maximumBytesWritten), entriesLeft_(limits.maximumEntries) {}

  // Extracts the archive open at `archive` into `folder`, which is `folderPath` below the top
  // extraction folder; `depth` is 0 for the top archive.
  Outcome extract(int archive, const std::string& archiveName, int folder, const Components& folderPath,
                  int depth);

  // Sets the dates and modes of the folders that entries named, deepest first.
  void finishFolders(int topFolder);

  // Whether an inner archive failed part way, leaving the whole incomplete.
  [[nodiscard]] bool isIncomplete() const { return incomplete_; }

 private:
  struct Level {
    int archive;
    const std::string& archiveName;
    int folder;
    const Components& folderPath;
    int depth;
  };

  bool planEntry(const Level& level, const DirectoryEntry& source, FolderWalker& folders, EntryReader& reader,
                 std::vector<PlannedFile>& files, std::unordered_map<std::string, std::size_t>& fileByPath);
  bool writeFolder(const Level& level, const DirectoryEntry& source, const Entry& entry, FolderWalker& folders,
                   const Components& components);
  bool writeLink(const Level& level, const DirectoryEntry& source, const Entry& entry, FolderWalker& folders,
                 EntryReader& reader, const Components& components);
  bool writeFiles(const Level& level, std::vector<PlannedFile>& files, std::uint64_t bytes);
  bool writeFile(const Level& level, const PlannedFile& file, FolderWalker& folders, EntryReader& reader);
  bool readContents(const Level& level, const DirectoryEntry& source, EntryReader& reader,
                    const std::function<bool(const char*, std::size_t)>& sink);
  void extractNested(const Level& level, const PlannedFile& file);
  static bool entryFailed(const Level& level, const DirectoryEntry& source, const char* reason);

  const ZipExtractionLimits limits_;
  std::uint64_t bytesLeft_;
  std::uint64_t entriesLeft_;
  bool incomplete_ = false;
  std::vector<PendingFolder> pendingFolders_;
};

Outcome Extraction::extract(int archive, const std::string& archiveName, int folder, const Components& folderPath,
                            int depth) {
  auto directory = zip::readDirectory(archive, entriesLeft_);
  if (const auto* problem = std::get_if<zip::DirectoryProblem>(&directory)) {
    if (*problem == zip::DirectoryProblem::NotAnArchive) return Outcome::Unreadable;
    log("zip: did not extract %s: %s", archiveName.c_str(), zip::describe(*problem));
    return Outcome::Failed;
  }
  const auto& entries = std::get<std::vector<DirectoryEntry>>(directory);
  entriesLeft_ -= entries.size();

  // Folders and links are made in archive order, here; files are collected and then
  // written, on several threads when there are many.
  const Level level{archive, archiveName, folder, folderPath, depth};
  FolderWalker folders(folder, MissingFolders::Make);
  EntryReader reader;
  std::vector<PlannedFile> files;
  std::unordered_map<std::string, std::size_t> fileByPath;
  const std::uint64_t bytesBefore = bytesLeft_;
  bool planned = true;
  for (const DirectoryEntry& source : entries) {
    planned = planEntry(level, source, folders, reader, files, fileByPath);
    if (!planned) break;
  }
  const bool written = writeFiles(level, files, bytesBefore - bytesLeft_);
  for (const PlannedFile& file : files) {
    if (file.written && depth < limits_.maximumNestingDepth && isZipName(file.components.back())) {
      extractNested(level, file);
    }
  }
  return planned && written ? Outcome::Extracted : Outcome::Failed;
}

bool Extraction::entryFailed(const Level& level, const DirectoryEntry& source, const char* reason) {
  log("zip: did not extract the entry \"%s\" of %s: %s", source.name.c_str(), level.archiveName.c_str(), reason);
  return false;
}

bool Extraction::planEntry(const Level& level, const DirectoryEntry& source, FolderWalker& folders,
                           EntryReader& reader, std::vector<PlannedFile>& files,
                           std::unordered_map<std::string, std::size_t>& fileByPath) {
  const Entry entry = describeEntry(source);
  std::optional<Components> components = componentsBelowFolder(source.name);
  if (!components) return entryFailed(level, source, "it would land outside the extraction folder");
  if (source.flags & kEncryptedFlag) return entryFailed(level, source, "it is encrypted");
  if (components->empty()) {
    // Only a folder may name the extraction folder itself, and it has nothing to make.
    return entry.kind == EntryKind::Folder || entryFailed(level, source, "it has no name");
  }
  if (entry.kind == EntryKind::Folder) return writeFolder(level, source, entry, folders, *components);
  if (source.method != zip::kStored && source.method != zip::kDeflated) {
    return entryFailed(level, source, ("unsupported compression (method " + std::to_string(source.method) + ")").c_str());
  }
  if (source.uncompressedSize > bytesLeft_) {
    return entryFailed(level, source, "it would pass the limit of bytes an extraction may write");
  }
  bytesLeft_ -= source.uncompressedSize;

  // Of two entries of one name, the later is what stays.
  const std::string key = joined(*components);
  if (const auto earlier = fileByPath.find(key); earlier != fileByPath.end()) {
    files[earlier->second].superseded = true;
    fileByPath.erase(earlier);
  }
  if (entry.kind == EntryKind::Link) return writeLink(level, source, entry, folders, reader, *components);
  fileByPath.emplace(key, files.size());
  files.push_back({&source, entry, std::move(*components)});
  return true;
}

bool Extraction::writeFolder(const Level& level, const DirectoryEntry& source, const Entry& entry,
                             FolderWalker& folders, const Components& components) {
  if (folders.open(components) < 0) {
    return entryFailed(level, source, errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
  }
  Components path = level.folderPath;
  path.insert(path.end(), components.begin(), components.end());
  pendingFolders_.push_back({std::move(path), entry.permissions, entry.modificationTime});
  return true;
}

bool Extraction::readContents(const Level& level, const DirectoryEntry& source, EntryReader& reader,
                              const std::function<bool(const char*, std::size_t)>& sink) {
  std::uint64_t delivered = 0;
  switch (reader.read(level.archive, source, sink, delivered)) {
    case EntryReader::Result::Complete:
      return true;
    case EntryReader::Result::NotWritten:
      return entryFailed(level, source, std::strerror(errno));
    case EntryReader::Result::UnsupportedCompression:
      return entryFailed(level, source, "unsupported compression");
    case EntryReader::Result::Damaged:
      break;
  }
  log("zip: the entry \"%s\" of %s is damaged: %llu of %llu bytes", source.name.c_str(), level.archiveName.c_str(),
      static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(source.uncompressedSize));
  return false;
}

bool Extraction::writeLink(const Level& level, const DirectoryEntry& source, const Entry& entry,
                           FolderWalker& folders, EntryReader& reader, const Components& components) {
  if (source.uncompressedSize == 0 || source.uncompressedSize > kLongestLinkTarget) {
    return entryFailed(level, source, "its target is no path");
  }
  const int parent = folders.open(std::span(components).first(components.size() - 1));
  if (parent < 0) return entryFailed(level, source, whyNotOpened());
  std::string target;
  if (!readContents(level, source, reader, [&target](const char* bytes, std::size_t size) {
        target.append(bytes, size);
        return true;
      })) {
    return false;
  }
  if (!isLinkTargetInside(components.size() - 1, target)) {
    return entryFailed(level, source, "its target is outside the extraction folder");
  }
  const char* leaf = components.back().c_str();
  if (!clearName(parent, leaf) || ::symlinkat(target.c_str(), parent, leaf) != 0) {
    return entryFailed(level, source, std::strerror(errno));
  }
  const timespec times[2] = {{0, UTIME_OMIT}, entry.modificationTime};
  (void)::utimensat(parent, leaf, times, AT_SYMLINK_NOFOLLOW);
  return true;
}

bool Extraction::writeFiles(const Level& level, std::vector<PlannedFile>& files, std::uint64_t bytes) {
  struct Writer {
    FolderWalker folders;
    EntryReader reader;
  };
  return files::forEachIndex(
      files.size(), bytes, [&] { return std::make_unique<Writer>(FolderWalker(level.folder, MissingFolders::Make)); },
      [&](std::unique_ptr<Writer>& writer, std::size_t index) {
        PlannedFile& file = files[index];
        file.written = !file.superseded && writeFile(level, file, writer->folders, writer->reader);
        return file.superseded || file.written;
      });
}

bool Extraction::writeFile(const Level& level, const PlannedFile& file, FolderWalker& folders, EntryReader& reader) {
  const DirectoryEntry& source = *file.source;
  const int parent = folders.open(std::span(file.components).first(file.components.size() - 1));
  if (parent < 0) return entryFailed(level, source, whyNotOpened());
  // A new file (O_EXCL fails on anything, a link included, that took the name meanwhile),
  // private until its mode is set when it has one of its own.
  const char* leaf = file.components.back().c_str();
  FileDescriptor output;
  if (clearName(parent, leaf)) {
    output.reset(::openat(parent, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          file.entry.permissions ? 0600 : 0666));
  }
  if (!output.isOpen()) return entryFailed(level, source, std::strerror(errno));

  const int descriptor = output.get();
  if (!readContents(level, source, reader, [descriptor](const char* bytes, std::size_t size) {
        return files::writeAll(descriptor, bytes, size);
      })) {
    // Half a file would pass for the whole one.
    ::unlinkat(parent, leaf, 0);
    return false;
  }
  const timespec times[2] = {{0, UTIME_OMIT}, file.entry.modificationTime};
  if ((file.entry.permissions && ::fchmod(descriptor, *file.entry.permissions) != 0) ||
      ::futimens(descriptor, times) != 0 || !output.close()) {
    return entryFailed(level, source, std::strerror(errno));
  }
  return true;
}

void Extraction::extractNested(const Level& level, const PlannedFile& file) {
  const std::string& leaf = file.components.back();
  const std::span<const std::string> parentPath(file.components.data(), file.components.size() - 1);
  const FileDescriptor parent = files::openFolderBelow(level.folder, parentPath, MissingFolders::Fail);
  // Read under a name of its own, so that an entry named like it cannot overwrite it.
  const std::string readingName = ".extracting-" + UUID().UUIDString();
  if (!parent.isOpen() || ::renameat(parent.get(), leaf.c_str(), parent.get(), readingName.c_str()) != 0) {
    log("zip: could not set %s aside to extract it: %s", leaf.c_str(), std::strerror(errno));
    incomplete_ = true;
    return;
  }
  FileDescriptor inner(::openat(parent.get(), readingName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  Components innerPath = level.folderPath;
  innerPath.insert(innerPath.end(), parentPath.begin(), parentPath.end());
  const Outcome outcome =
      inner.isOpen() ? extract(inner.get(), leaf, parent.get(), innerPath, level.depth + 1) : Outcome::Failed;
  if (outcome == Outcome::Extracted) {
    ::unlinkat(parent.get(), readingName.c_str(), 0);
    return;
  }
  // Kept as a file: one that only looks like an archive is an ordinary file, and one that
  // failed part way is all there is of what it holds.
  if (::renameat(parent.get(), readingName.c_str(), parent.get(), leaf.c_str()) != 0) {
    log("zip: could not put %s back under its name (it is kept as %s): %s", leaf.c_str(), readingName.c_str(),
        std::strerror(errno));
  }
  if (outcome == Outcome::Failed) incomplete_ = true;
}

void Extraction::finishFolders(int topFolder) {
  for (auto pending = pendingFolders_.rbegin(); pending != pendingFolders_.rend(); ++pending) {
    const FileDescriptor folder = files::openFolderBelow(topFolder, pending->path, MissingFolders::Fail);
    const timespec times[2] = {{0, UTIME_OMIT}, pending->modificationTime};
    const bool finished =
        folder.isOpen() &&
        (!pending->permissions || ::fchmod(folder.get(), *pending->permissions | kOwnerFolderBits) == 0) &&
        ::futimens(folder.get(), times) == 0;
    if (!finished) log("zip: could not set the date and mode of a folder: %s", std::strerror(errno));
  }
}

}  // namespace

bool ZipArchive::unzipFileAtPath(const std::string& path, const std::string& destination,
                                 const ZipExtractionLimits& limits) {
  // Without blocking: opening a pipe for reading would wait for a writer.
  const FileDescriptor archive(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (!archive.isOpen() || ::fstat(archive.get(), &status) != 0) {
    log("zip: could not open %s: %s", path.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISREG(status.st_mode)) {
    log("zip: %s is not a regular file", path.c_str());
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
  return outcome == Outcome::Extracted && !extraction.isIncomplete();
}

}  // namespace platform::kits
