#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/Bitmap.h"

class KLFile;
class KLFileType;

// The one service through which screens change the user's files below the downloads folder
// and the stored file records. Stateless; one per process. Every operation but folderSize()
// runs on the calling thread, which is the main thread for every caller; record deletion and
// cover images finish on the global queue.
//
// What it guarantees: a name it is given is one path component (not empty, no "/" or NUL,
// not "." or "..", at most 255 bytes), and everything it changes resolves inside the
// downloads folder (cover images: the artwork folder), never the folder itself. Anything else
// changes nothing. Failures are not reported beyond the boolean results.
class KLFileManager {
 public:
  enum class DeleteLocalPath { No, Yes };

  [[nodiscard]] static KLFileManager& sharedInstance();

  // Whether `name` may name an item: one path component (not empty, no "/" or NUL, not "."
  // or "..", at most 255 bytes).
  [[nodiscard]] static bool isSinglePathComponent(std::string_view name);

  // The path below the downloads folder with its leading "/" ("/Music/a.mp3"): the downloads
  // folder's path taken once off the front of the standardized path. None for a path that
  // does not start inside the downloads folder.
  [[nodiscard]] static std::optional<std::string> relativePathOfFile(const std::string& path);

  // Stores a new record (status 0) for an existing file below the downloads folder, with the
  // file's audio metadata, and answers it at once; the cover image is written, and the
  // record's audioArtworkRelativePath set, later on the global queue, unless the record has
  // been deleted by then. Null for a path outside the downloads folder or when the record
  // cannot be stored.
  [[nodiscard]] std::shared_ptr<KLFile> createFileAtPath(const std::string& path);
  // Deletes the record on the global queue (nothing when it is gone already); with Yes, also
  // removes its file now. A record that names the downloads folder itself keeps the folder.
  void deleteFile(const KLFile& file, DeleteLocalPath deleteLocalPath);
  // Removes the record's cover image; nothing for a record without one.
  void removeArtworkOfFile(const KLFile& file);
  // Gives the item a new name in its folder; nothing when that name is taken.
  void renameFile(const std::string& path, const std::string& name);
  // Removes a file or a folder with everything in it; false when nothing was there.
  [[nodiscard]] bool removeFile(const std::string& path);
  void createDirectory(const std::string& name, const std::string& atPath);
  // Moves each item; one whose name is taken in the target folder stays where it is.
  void moveFiles(const std::vector<std::string>& names, const std::string& fromDirectory,
                 const std::string& toDirectory);
  // Copies each item, naming the copy "name copy.ext", "name copy 1.ext" and so on when the
  // name is taken in the target folder.
  void copyFiles(const std::vector<std::string>& names, const std::string& fromDirectory,
                 const std::string& toDirectory);
  // The byte-count text of the folder's direct entries (a subfolder counts as its own entry,
  // not its contents); that of 0 bytes for a missing or unreadable folder, or one outside the
  // downloads folder. A link counts as itself, never what it points at. Any thread.
  [[nodiscard]] std::string folderSize(const std::string& path) const;
  // Calls `completion` once, on the global queue, with the file's first cover picture, or
  // none when it has none or it does not decode.
  void fetchArtworkOfFile(const std::string& path,
                          std::function<void(std::optional<platform::Bitmap>)> completion) const;
  [[nodiscard]] bool isDirectory(const std::string& path) const;
  // Whether the type is the ZIP archive type.
  [[nodiscard]] bool isCompressedFileForType(const std::shared_ptr<KLFileType>& type) const;
  // Extracts a ZIP archive, blocking, into a new folder of `toDestination` named after the
  // archive ("Song", else "Song (2)" up to "Song (99)"), then calls `completion` once with
  // the outcome: false for another type, for anything but a regular file (nothing is made
  // then), when all those names are taken, or when the extraction fails or is not complete
  // (what was extracted stays).
  void unzipFileAtPath(const std::string& path, const std::string& toDestination,
                       const std::shared_ptr<KLFileType>& fileType, const std::function<void(bool)>& completion);

 private:
  KLFileManager() = default;
};
