#pragma once

#include <memory>
#include <string>

#include "platform/base/URL.h"
#include "platform/base/Value.h"
#include "platform/ui/Image.h"

// One local media file and the metadata it gave when this object was made: title, artist,
// album and playing time. The file is read once, in the constructor, and no handle is kept,
// so the file may be moved or removed afterwards. The getters never answer nothing: a value
// the file lacks has a fallback. Made and read on the main thread.
class KLAudioFile {
 public:
  // Reads the file at the file URL; a file that cannot be read leaves fileInfoDict() empty.
  explicit KLAudioFile(platform::URL filePath);

  // Reads the file's metadata afresh: "title", "artist" and "album" (strings) and "duration"
  // (seconds, a real number), each only when the file supplies it. Failures are logged.
  [[nodiscard]] platform::Dictionary songID3Tags() const;

  // The title tag, else the text after the last "/" of the URL, escapes and extension kept.
  [[nodiscard]] std::string title() const;
  // The tags, else "".
  [[nodiscard]] std::string artist() const;
  [[nodiscard]] std::string album() const;
  // Seconds as the file's headers estimate them, else 0.
  [[nodiscard]] float duration() const;

  [[nodiscard]] const platform::URL& filePath() const { return filePath_; }
  [[nodiscard]] const platform::Dictionary& fileInfoDict() const { return fileInfoDict_; }
  // The image set last, else the app's "AudioPlayerNoArtwork" picture, loaded on first read.
  [[nodiscard]] std::shared_ptr<platform::Image> coverImage();
  void setCoverImage(std::shared_ptr<platform::Image> image) { coverImage_ = std::move(image); }

 private:
  [[nodiscard]] std::string stringInfo(const char* key) const;

  platform::URL filePath_;
  platform::Dictionary fileInfoDict_;
  std::shared_ptr<platform::Image> coverImage_;
};
