#include "media/KLAudioFile.h"

#include <unistd.h>

#include "platform/base/Log.h"
#include "platform/media/AudioMetadata.h"

KLAudioFile::KLAudioFile(platform::URL filePath) : filePath_(std::move(filePath)), fileInfoDict_(songID3Tags()) {}

platform::Dictionary KLAudioFile::songID3Tags() const {
  const std::string path = filePath_.path();
  if (!filePath_.isFileURL() || ::access(path.c_str(), R_OK) != 0) platform::log("AudioFileOpenURL failed");
  const auto metadata = filePath_.isFileURL() ? platform::readAudioMetadata(path) : std::nullopt;
  if (!metadata) {
    platform::log("AudioFileGetProperty failed for property info dictionary");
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
  return static_cast<float>(found->second.asReal().value_or(0));
}

std::shared_ptr<platform::Image> KLAudioFile::coverImage() {
  if (!coverImage_) coverImage_ = platform::Image::imageNamed("AudioPlayerNoArtwork");
  return coverImage_;
}
