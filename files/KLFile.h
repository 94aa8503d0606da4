#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/store/ObjectSchema.h"
#include "platform/store/StoredObject.h"

// The stored record of one user file: a download in progress (status 1) or a file that is a
// playlist track (status 0). Kept in the default object store; a record is used on the thread
// that fetched it, and another thread fetches it again by uniqueKey. Every field but
// uniqueKey may be null, and a new record starts with "" and 0 in all of them.
class KLFile final : public platform::StoredObject {
 public:
  static constexpr std::int64_t statusPresent = 0;
  static constexpr std::int64_t statusDownloading = 1;

  [[nodiscard]] static const platform::ObjectSchema& schema();

  KLFile() : StoredObject(schema()) {}

  // A random UUID's text; the primary key.
  [[nodiscard]] std::optional<std::string> uniqueKey() const { return stringValue("uniqueKey"); }
  void setUniqueKey(std::optional<std::string> value) { setStringValue("uniqueKey", std::move(value)); }
  // The source URL of a download; "" for a local file.
  [[nodiscard]] std::optional<std::string> remotePath() const { return stringValue("remotePath"); }
  void setRemotePath(std::optional<std::string> value) { setStringValue("remotePath", std::move(value)); }
  // The path below the downloads folder, with or without a leading "/".
  [[nodiscard]] std::optional<std::string> relativePath() const { return stringValue("relativePath"); }
  void setRelativePath(std::optional<std::string> value) { setStringValue("relativePath", std::move(value)); }
  // The file name without its extension: the name shown.
  [[nodiscard]] std::optional<std::string> file() const { return stringValue("file"); }
  void setFile(std::optional<std::string> value) { setStringValue("file", std::move(value)); }
  // Without the dot, case kept.
  [[nodiscard]] std::optional<std::string> extension() const { return stringValue("extension"); }
  void setExtension(std::optional<std::string> value) { setStringValue("extension", std::move(value)); }
  [[nodiscard]] std::int64_t status() const { return integerValue("status"); }
  void setStatus(std::int64_t value) { setIntegerValue("status", value); }
  [[nodiscard]] std::optional<std::string> audioTitle() const { return stringValue("audioTitle"); }
  void setAudioTitle(std::optional<std::string> value) { setStringValue("audioTitle", std::move(value)); }
  [[nodiscard]] std::optional<std::string> audioArtist() const { return stringValue("audioArtist"); }
  void setAudioArtist(std::optional<std::string> value) { setStringValue("audioArtist", std::move(value)); }
  [[nodiscard]] std::optional<std::string> audioAlbum() const { return stringValue("audioAlbum"); }
  void setAudioAlbum(std::optional<std::string> value) { setStringValue("audioAlbum", std::move(value)); }
  // Whole seconds.
  [[nodiscard]] std::int64_t audioDuration() const { return integerValue("audioDuration"); }
  void setAudioDuration(std::int64_t value) { setIntegerValue("audioDuration", value); }
  // The cover image's file name in the artwork folder (uniqueKey + ".png"), "" without one.
  [[nodiscard]] std::optional<std::string> audioArtworkRelativePath() const {
    return stringValue("audioArtworkRelativePath");
  }
  void setAudioArtworkRelativePath(std::optional<std::string> value) {
    setStringValue("audioArtworkRelativePath", std::move(value));
  }

  // The downloads folder with relativePath appended.
  [[nodiscard]] std::string localPath() const;
  // The cover image in the artwork folder when audioArtworkRelativePath has 2 characters or
  // more; otherwise the bundle's "VideoIconLarge" picture for a file of a video type and
  // "AlbumIconLarge" for any other, none when the bundle lacks it. Main thread (it asks the
  // file-type registry).
  [[nodiscard]] std::optional<std::string> audioArtworkPath() const;
};
