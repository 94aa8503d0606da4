#include "files/KLFileManager.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/KLHelper.h"
#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "media/KLAudioFile.h"
#include "platform/base/Path.h"
#include "platform/base/URL.h"
#include "platform/base/UUID.h"
#include "platform/kits/ChangeLogger.h"
#include "platform/kits/ZipArchive.h"
#include "platform/media/AudioMetadata.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/storage/ByteCountFormatter.h"
#include "platform/storage/FileManager.h"
#include "platform/store/ObjectStore.h"

namespace {

namespace files = platform::files;
namespace path = platform::path;

constexpr std::size_t maximumNameLength = 255;
constexpr int lastExtractionFolderNumber = 99;

// The path with every link in the folders above its item resolved; the item itself is kept
// as named, since operations act on a link rather than on what it points to. None when those
// folders do not resolve or the item's name is not one path component.
std::optional<std::string> resolvedItemPath(const std::string& itemPath) {
  const std::string name = path::lastPathComponent(itemPath);
  if (!KLFileManager::isSinglePathComponent(name)) return std::nullopt;
  std::error_code failure;
  const auto folder = std::filesystem::canonical(path::deletingLastPathComponent(itemPath), failure);
  if (failure) return std::nullopt;
  return path::appendingPathComponent(folder.string(), name);
}

bool isSameOrBelow(const std::string& resolvedPath, const std::string& resolvedFolder) {
  return resolvedPath == resolvedFolder || resolvedPath.starts_with(resolvedFolder + "/");
}

// Whether the item at `itemPath` (existing or not) lies inside `folder`, never being the
// folder itself.
bool isInsideFolder(const std::string& itemPath, const std::string& folder) {
  const auto item = resolvedItemPath(itemPath);
  std::error_code failure;
  const auto root = std::filesystem::canonical(folder, failure);
  return item && !failure && item->starts_with(root.string() + "/");
}

bool isInsideDownloadsFolder(const std::string& itemPath) {
  return isInsideFolder(itemPath, KLHelper::downloadsDirectory());
}

bool isDownloadsFolder(const std::string& folderPath) {
  std::error_code failure;
  const auto folder = std::filesystem::canonical(folderPath, failure);
  const auto downloads = std::filesystem::canonical(KLHelper::downloadsDirectory(), failure);
  return !failure && folder == downloads;
}

// Whether anything is at the path, a link whose target is gone included.
bool itemExists(const std::string& itemPath) { return files::attributesOfItemAtPath(itemPath).has_value(); }

bool removeItemInside(const std::string& itemPath, const std::string& folder) {
  return isInsideFolder(itemPath, folder) && itemExists(itemPath) && files::removeItemAtPath(itemPath);
}

struct Transfer {
  std::string source;
  std::string target;
};

// Where `name` of `fromDirectory` would go in `toDirectory`, when it may be moved or copied
// there: both places inside the downloads folder, the item present, and the target folder
// neither the item itself nor inside it.
std::optional<Transfer> transferPaths(const std::string& name, const std::string& fromDirectory,
                                      const std::string& toDirectory) {
  if (!KLFileManager::isSinglePathComponent(name)) return std::nullopt;
  Transfer paths{path::appendingPathComponent(fromDirectory, name), path::appendingPathComponent(toDirectory, name)};
  if (!itemExists(paths.source) || !isInsideDownloadsFolder(paths.source) || !isInsideDownloadsFolder(paths.target)) {
    return std::nullopt;
  }
  std::error_code failure;
  const auto targetFolder = std::filesystem::canonical(toDirectory, failure);
  if (failure || isSameOrBelow(targetFolder.string(), *resolvedItemPath(paths.source))) return std::nullopt;
  return paths;
}

// The first of "base copy.ext", "base copy 1.ext", "base copy 2.ext"... that is free in
// `folder` ("base copy", "base copy 1"... for a name without extension). None once the
// names grow too long to be file names.
std::optional<std::string> freeCopyName(const std::string& folder, const std::string& name) {
  const std::string base = path::deletingPathExtension(name);
  const std::string extension = path::pathExtension(name);
  for (std::uint64_t counter = 0;; ++counter) {
    std::string candidate = base + " copy" + (counter == 0 ? "" : " " + std::to_string(counter));
    if (!extension.empty()) candidate += "." + extension;
    if (!KLFileManager::isSinglePathComponent(candidate)) return std::nullopt;
    if (!itemExists(path::appendingPathComponent(folder, candidate))) return candidate;
  }
}

// The folder an archive is extracted into: "<destination>/<archive name>", else the first
// free of " (2)" to " (99)" after it. None when all are taken, none is a valid name or the
// destination is not inside the downloads folder.
std::optional<std::string> extractionFolder(const std::string& archivePath, const std::string& destination) {
  const std::string base = path::deletingPathExtension(path::lastPathComponent(archivePath));
  for (int number = 1; number <= lastExtractionFolderNumber; ++number) {
    const std::string name = number == 1 ? base : base + " (" + std::to_string(number) + ")";
    const std::string candidate = path::appendingPathComponent(destination, name);
    if (!KLFileManager::isSinglePathComponent(name) || !isInsideDownloadsFolder(candidate)) return std::nullopt;
    if (!itemExists(candidate)) return candidate;
  }
  return std::nullopt;
}

// Runs `change` on the record with `key` inside a write transaction of the calling thread's
// default store; nothing (and no commit) when the record is gone.
void changeStoredFile(const std::string& key, const std::function<void(platform::ObjectStore&, KLFile&)>& change) {
  const auto store = platform::ObjectStore::defaultStore();
  if (!store || !store->beginWrite()) return;
  const auto record = store->objectForPrimaryKey<KLFile>(key);
  if (!record) {
    store->cancelWrite();
    return;
  }
  change(*store, *record);
  (void)store->commitWrite();
}

// Writes the cover image of the record with `key` into the artwork folder and names it in
// the record. Nothing is written for a record that has been deleted meanwhile.
void storeArtwork(const std::string& key, const platform::Bitmap& image) {
  const auto png = platform::encodePNG(image);
  const std::string name = key + ".png";
  if (!png || !KLFileManager::isSinglePathComponent(name)) return;
  const std::string artworkPath = path::appendingPathComponent(KLHelper::artworkDirectory(), name);
  changeStoredFile(key, [&](platform::ObjectStore&, KLFile& record) {
    platform::changelogger::changeObject(record, [&] {
      const std::string_view bytes(reinterpret_cast<const char*>(png->data()), png->size());
      if (files::createFileAtPath(artworkPath, bytes)) record.setAudioArtworkRelativePath(name);
    });
  });
}

}  // namespace

bool KLFileManager::isSinglePathComponent(std::string_view name) {
  return !name.empty() && name.size() <= maximumNameLength && name != "." && name != ".." &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

KLFileManager& KLFileManager::sharedInstance() {
  static auto* instance = new KLFileManager();
  return *instance;
}

std::optional<std::string> KLFileManager::relativePathOfFile(const std::string& filePath) {
  const std::string downloads = KLHelper::downloadsDirectory();
  const std::string standardPath = path::standardized(filePath);
  if (!standardPath.starts_with(downloads + "/")) return std::nullopt;
  return standardPath.substr(downloads.size());
}

std::shared_ptr<KLFile> KLFileManager::createFileAtPath(const std::string& filePath) {
  const std::string standardPath = path::standardized(filePath);
  const auto relativePath = relativePathOfFile(standardPath);
  if (!relativePath || !isInsideDownloadsFolder(standardPath)) return nullptr;
  // A record stands for a file: none for a folder or for nothing at all.
  bool isDirectory = false;
  if (!files::fileExistsAtPath(standardPath, isDirectory) || isDirectory) return nullptr;

  auto record = std::make_shared<KLFile>();
  const std::string key = platform::UUID().UUIDString();
  record->setUniqueKey(key);
  record->setRemotePath("");
  record->setFile(path::deletingPathExtension(path::lastPathComponent(standardPath)));
  record->setExtension(path::pathExtension(standardPath));
  record->setRelativePath(*relativePath);
  record->setStatus(KLFile::statusPresent);

  const KLAudioFile audio(platform::URL::fileURLWithPath(record->localPath()));
  record->setAudioTitle(audio.title());
  record->setAudioArtist(audio.artist());
  record->setAudioAlbum(audio.album());
  if (audio.duration() != 0) record->setAudioDuration(static_cast<std::int64_t>(std::trunc(audio.duration())));

  const auto store = platform::ObjectStore::defaultStore();
  bool added = false;
  if (!store || !store->write([&] { added = platform::changelogger::addObject(*store, record); }) || !added) {
    return nullptr;
  }

  fetchArtworkOfFile(standardPath, [key](std::optional<platform::Bitmap> image) {
    if (!image) return;
    platform::DispatchQueue::global().async([key, image = std::move(*image)] { storeArtwork(key, image); });
  });
  return record;
}

void KLFileManager::deleteFile(const KLFile& file, DeleteLocalPath deleteLocalPath) {
  const std::string localPath = file.localPath();
  if (const auto key = file.uniqueKey()) {
    platform::DispatchQueue::global().async([key = *key] {
      changeStoredFile(key, [](platform::ObjectStore& store, KLFile& record) {
        platform::changelogger::deleteObject(store, record);
      });
    });
  }
  if (deleteLocalPath == DeleteLocalPath::Yes) (void)removeFile(localPath);
}

void KLFileManager::removeArtworkOfFile(const KLFile& file) {
  const std::string name = file.audioArtworkRelativePath().value_or("");
  const std::string artworkFolder = KLHelper::artworkDirectory();
  if (!isSinglePathComponent(name)) return;
  (void)removeItemInside(path::appendingPathComponent(artworkFolder, name), artworkFolder);
}

void KLFileManager::renameFile(const std::string& itemPath, const std::string& name) {
  if (!isSinglePathComponent(name)) return;
  const std::string target = path::appendingPathComponent(path::deletingLastPathComponent(itemPath), name);
  if (!itemExists(itemPath) || !isInsideDownloadsFolder(itemPath) || !isInsideDownloadsFolder(target)) return;
  (void)files::moveItemAtPath(itemPath, target);
}

bool KLFileManager::removeFile(const std::string& itemPath) {
  return removeItemInside(itemPath, KLHelper::downloadsDirectory());
}

void KLFileManager::createDirectory(const std::string& name, const std::string& atPath) {
  const std::string folder = path::appendingPathComponent(atPath, name);
  if (!isSinglePathComponent(name) || !isInsideDownloadsFolder(folder)) return;
  (void)files::createDirectoryAtPath(folder, files::IntermediateDirectories::DoNotCreate);
}

void KLFileManager::moveFiles(const std::vector<std::string>& names, const std::string& fromDirectory,
                              const std::string& toDirectory) {
  for (const std::string& name : names) {
    const auto paths = transferPaths(name, fromDirectory, toDirectory);
    if (!paths || itemExists(paths->target)) continue;
    (void)files::moveItemAtPath(paths->source, paths->target);
  }
}

void KLFileManager::copyFiles(const std::vector<std::string>& names, const std::string& fromDirectory,
                              const std::string& toDirectory) {
  for (const std::string& name : names) {
    const auto paths = transferPaths(name, fromDirectory, toDirectory);
    if (!paths) continue;
    std::string target = paths->target;
    if (itemExists(target)) {
      const auto copyName = freeCopyName(toDirectory, name);
      if (!copyName) continue;
      target = path::appendingPathComponent(toDirectory, *copyName);
    }
    (void)files::copyItemAtPath(paths->source, target);
  }
}

std::string KLFileManager::folderSize(const std::string& folderPath) const {
  // A link counts as itself: listing what it points at could reach out of the downloads folder.
  const auto attributes = files::attributesOfItemAtPath(folderPath);
  if (attributes && attributes->type == files::FileType::SymbolicLink) {
    return platform::ByteCountFormatter::stringFromByteCount(attributes->size);
  }
  const bool isOurs = isInsideDownloadsFolder(folderPath) || isDownloadsFolder(folderPath);
  std::uint64_t total = 0;
  const auto names = isOurs ? files::contentsOfDirectoryAtPath(folderPath) : std::nullopt;
  for (const std::string& name : names.value_or(std::vector<std::string>{})) {
    if (const auto attributes = files::attributesOfItemAtPath(path::appendingPathComponent(folderPath, name))) {
      total += attributes->size;
    }
  }
  return platform::ByteCountFormatter::stringFromByteCount(total);
}

void KLFileManager::fetchArtworkOfFile(const std::string& filePath,
                                       std::function<void(std::optional<platform::Bitmap>)> completion) const {
  platform::DispatchQueue::global().async([filePath, completion = std::move(completion)] {
    const auto bytes = platform::readCoverArt(filePath);
    completion(bytes ? platform::decodeImage(*bytes) : std::nullopt);
  });
}

bool KLFileManager::isDirectory(const std::string& itemPath) const { return KLHelper::isDirectory(itemPath); }

bool KLFileManager::isCompressedFileForType(const std::shared_ptr<KLFileType>& type) const {
  return type && type->category() == "Archives" && type->name() == "ZIP archive";
}

void KLFileManager::unzipFileAtPath(const std::string& archivePath, const std::string& toDestination,
                                    const std::shared_ptr<KLFileType>& fileType,
                                    const std::function<void(bool)>& completion) {
  if (!fileType || fileType->name() != "ZIP archive") {
    completion(false);
    return;
  }
  // Checked before anything is made: only a regular file is opened as an archive.
  std::error_code failure;
  if (!std::filesystem::is_regular_file(archivePath, failure)) {
    completion(false);
    return;
  }
  const auto folder = extractionFolder(archivePath, toDestination);
  if (!folder || !files::createDirectoryAtPath(*folder, files::IntermediateDirectories::DoNotCreate)) {
    completion(false);
    return;
  }
  completion(platform::kits::ZipArchive::unzipFileAtPath(archivePath, *folder));
}
