#pragma once

// The media files the metadata readers open through TagLib; private to platform/media.

#include <taglib/fileref.h>

#include <optional>
#include <string>

#include "platform/media/AudioMetadata.h"

namespace platform::media_detail {

enum class Properties { Read, Skip };

// Opens the file for reading; none (logged) when it is not a regular file of a kind TagLib
// knows. Only regular files are handed to the library: opening a named pipe would block and
// a device would never end.
[[nodiscard]] std::optional<TagLib::FileRef> openMediaFile(const std::string& path, Properties properties);

// The tags and playing time of an open file; none (logged) when it has neither.
[[nodiscard]] std::optional<AudioMetadata> metadataOf(const TagLib::FileRef& file, const std::string& path);

}  // namespace platform::media_detail
