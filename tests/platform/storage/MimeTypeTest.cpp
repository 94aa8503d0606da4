/*
 * Checks that mimeTypeForFileName picks a type from the extension alone, ignoring letter case and
 * leading folders, and falls back to application/octet-stream for an unknown extension or an empty
 * name.
 */
#include "platform/storage/MimeType.h"

#include <gtest/gtest.h>

namespace platform::files {
namespace {

TEST(MimeTypeTest, GuessesFromTheFileNameAlone) {
  const struct {
    const char* name;
    const char* mimeType;
  } cases[] = {
      {"song.mp3", "audio/mpeg"},
      {"/some/folder/Movie.MP4", "video/mp4"},
      {"photo.jpg", "image/jpeg"},
      {"Archive.zip", "application/zip"},
      {"notes.txt", "text/plain"},
      {"index.html", "text/html"},
      {"document.pdf", "application/pdf"},
      {"no-such-file.unknownextension", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [name, mimeType] : cases) {
    // Streaming the name labels whichever case fails.
    EXPECT_EQ(mimeTypeForFileName(name), mimeType) << name;
  }
}

}  // namespace
}  // namespace platform::files
