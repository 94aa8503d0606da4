/*
 * Defines the stored schema of `KLFile`, with `uniqueKey` as the primary key and "" as the default
 * of each optional string. It also derives paths from a record: its file below the downloads
 * folder, and its cover image or a bundled placeholder picture.
 */
#include "files/KLFile.h"

#include <algorithm>

#include "core/KLHelper.h"
#include "files/KLFileType.h"
#include "platform/base/Path.h"
#include "platform/storage/Bundle.h"

namespace {

using platform::PropertySchema;

// Counts characters, not bytes. For example, "é" is the bytes 0xC3 0xA9; 0xA9 & 0xC0 is 0x80, so
// only one byte counts and the result is 1.
std::size_t characterCount(const std::string& text) {
  // Every UTF-8 character has exactly one byte that is not a continuation byte.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

}  // namespace

const platform::ObjectSchema& KLFile::schema() {
  // A function-local static, so the schema is built once, on first call.
  static const platform::ObjectSchema schema{"KLFile",
                                             "uniqueKey",
                                             {
                                                 PropertySchema::requiredString("uniqueKey"),
                                                 PropertySchema::string("remotePath", ""),
                                                 PropertySchema::string("relativePath", ""),
                                                 PropertySchema::string("file", ""),
                                                 PropertySchema::string("extension", ""),
                                                 PropertySchema::integer("status"),
                                                 PropertySchema::string("audioTitle", ""),
                                                 PropertySchema::string("audioArtist", ""),
                                                 PropertySchema::string("audioAlbum", ""),
                                                 PropertySchema::integer("audioDuration", 0),
                                                 PropertySchema::string("audioArtworkRelativePath", ""),
                                             }};
  return schema;
}

std::string KLFile::localPath() const {
  // A null `relativePath` counts as "", which gives the downloads folder itself.
  return platform::path::appendingPathComponent(KLHelper::downloadsDirectory(), relativePath().value_or(""));
}

std::optional<std::string> KLFile::audioArtworkPath() const {
  const std::string artwork = audioArtworkRelativePath().value_or("");
  // A name of one character, such as "a" or "é", falls through to the placeholder just as "" does.
  if (characterCount(artwork) >= 2) {
    return platform::path::appendingPathComponent(KLHelper::artworkDirectory(), artwork);
  }
  // With no known type for the path, the album picture is used.
  const auto type = KLFileType::fileTypeForFilePath(localPath());
  const char* placeholder = type && type->isVideo() ? "VideoIconLarge" : "AlbumIconLarge";
  return platform::Bundle::mainBundle().pathForResource(placeholder, "png", "images");
}
