#pragma once

#include <string>
#include <string_view>

namespace platform::files {

// The MIME type that the system's shared MIME database gives a file name, judged by the name
// alone (the file is not read): "song.mp3" is "audio/mpeg". A name the database does not
// know is "application/octet-stream". Only the last path component counts. Thread-safe.
[[nodiscard]] std::string mimeTypeForFileName(std::string_view fileName);

}  // namespace platform::files
