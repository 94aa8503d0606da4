/*
 * Reads a local audio file's metadata once, at construction, into a dictionary that the getters
 * then serve with fallbacks. The constructor's songID3Tags() opens the file and walks the ID3 tag
 * steps, logging each failure. It then copies title, artist, album and duration out of the file's
 * information dictionary. The getters look keys up in that stored dictionary, and the cover image
 * is loaded on first read and then cached.
 */
#include "media/KLAudioFile.h"

#include <cstdint>
#include <new>
#include <optional>
#include <span>

#include "platform/base/Log.h"
#include "platform/media/AudioFile.h"

// filePath_ is declared before fileInfoDict_ in the class, so it is set before songID3Tags() reads
// it here; reordering those fields would make the read see an unset URL.
KLAudioFile::KLAudioFile(platform::URL filePath) : filePath_(std::move(filePath)), fileInfoDict_(songID3Tags()) {}

namespace {

// The second line a failed ID3-tag-size question logs, by its status.
const char* audioFormatErrorMessage(platform::AudioStatus status) {
  namespace format = platform::audioformat;
  switch (status) {
    case format::unspecifiedError:
      return "Error: audio format unspecified error";
    case format::unsupportedPropertyError:
      return "Error: audio format unsupported property error";
    case format::badPropertySizeError:
      return "Error: audio format bad property size error";
    case format::badSpecifierSizeError:
      return "Error: audio format bad specifier size error";
    case format::unsupportedDataFormatError:
      return "Error: audio format unsupported data format error";
    case format::unknownFormatError:
      return "Error: audio format unknown format error";
    default:
      return "Error: unknown audio format error";
  }
}

}  // namespace

platform::Dictionary KLAudioFile::songID3Tags() const {
  // Every step is tried even after one failed, each failure logging its own line; only the
  // information dictionary gives what is kept.
  const auto file = filePath_.isFileURL() ? platform::AudioFile::open(filePath_.path()) : nullptr;
  if (!file) platform::log("AudioFileOpenURL failed");

  const std::optional<std::uint32_t> tagSize = file ? file->id3TagSize() : std::nullopt;
  if (!tagSize) platform::log("AudioFileGetPropertyInfo failed for ID3 tag");
  const std::uint32_t size = tagSize.value_or(0);
  // With no tag size the buffer is a zero-length array; nothrow turns a failed allocation into
  // null, which is logged instead of thrown.
  const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
  if (!buffer) platform::log("could not allocate %u bytes of memory for ID3 tag", size);
  // A failed allocation gives an empty span, so the later read and size query see zero bytes
  // rather than a null pointer with a nonzero length.
  const std::span<std::uint8_t> tag(buffer.get(), buffer ? size : 0);
  if (!file || !file->readID3Tag(tag)) platform::log("AudioFileGetPropertyID3Tag failed");
  std::uint32_t declaredSize = 0;
  // A nonzero status is a failure; it is logged twice, the second line naming the status through
  // audioFormatErrorMessage().
  if (const platform::AudioStatus status = platform::audioformat::id3TagSize(tag, declaredSize); status != 0) {
    platform::log("AudioFormatGetProperty_ID3TagSize failed");
    platform::log("%s", audioFormatErrorMessage(status));
  }

  const auto metadata = file ? file->infoDictionary() : std::nullopt;
  if (!metadata) {
    platform::log("AudioFileGetProperty failed for property info dictionary");
    // An empty dictionary makes title() fall back to the URL, artist() and album() give "" and
    // duration() give 0.
    return {};
  }
  platform::Dictionary tags;
  if (metadata->title) tags["title"] = *metadata->title;
  if (metadata->artist) tags["artist"] = *metadata->artist;
  if (metadata->album) tags["album"] = *metadata->album;
  if (metadata->duration) tags["duration"] = *metadata->duration;
  return tags;
}

std::string KLAudioFile::stringInfo(const char* key) const {
  const auto found = fileInfoDict_.find(key);
  // A missing key and a value that is not a string both give "".
  if (found == fileInfoDict_.end() || !found->second.asString()) return {};
  return *found->second.asString();
}

std::string KLAudioFile::title() const {
  if (fileInfoDict_.contains("title")) return stringInfo("title");
  const std::string& address = filePath_.absoluteString();
  return address.substr(address.rfind('/') + 1);
}

std::string KLAudioFile::artist() const { return stringInfo("artist"); }

std::string KLAudioFile::album() const { return stringInfo("album"); }

float KLAudioFile::duration() const {
  const auto found = fileInfoDict_.find("duration");
  if (found == fileInfoDict_.end()) return 0;
  // A duration stored as something other than a real number reads as 0.
  return static_cast<float>(found->second.asReal().value_or(0));
}

std::shared_ptr<platform::Image> KLAudioFile::coverImage() {
  // Cached after the first load; setting a null image brings the default back on the next read.
  if (!coverImage_) coverImage_ = platform::Image::imageNamed("AudioPlayerNoArtwork");
  return coverImage_;
}
