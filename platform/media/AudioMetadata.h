#pragma once

#include <optional>
#include <string>

#include "platform/base/Value.h"

namespace platform {

// What a media file says about itself. Each value is absent when the file does not supply
// it; an empty tag counts as absent.
struct AudioMetadata {
  std::optional<std::string> title;   // UTF-8
  std::optional<std::string> artist;  // UTF-8
  std::optional<std::string> album;   // UTF-8
  std::optional<double> duration;     // seconds, as estimated from the file's headers

  bool operator==(const AudioMetadata&) const = default;
};

// Reads the tags and the playing time of the audio or video file at `path`. The duration is
// absent when no audio stream is found. None when the path is not a regular file, not a media
// file of a known kind, or one with neither tags nor audio (the reason is logged).
// The functions here open, read and close the file on the calling thread and keep nothing:
// they are safe to call from several threads at once, and the file may be moved or removed
// as soon as they return.
[[nodiscard]] std::optional<AudioMetadata> readAudioMetadata(const std::string& path);

// The stored bytes (usually PNG or JPEG; decodeImage() reads them) of the file's first
// cover picture: the first attached picture of an ID3v2 tag (MP3, AIFF), the first cover of
// an MP4 tag (M4A, MP4, M4V) or the first picture of a FLAC file. None when the file has no
// such picture or cannot be read.
[[nodiscard]] std::optional<Data> readCoverArt(const std::string& path);

}  // namespace platform
