#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/media/AudioMetadata.h"

namespace platform {

// The status codes of the audio services: 0 for success, else a four-character code.
using AudioStatus = std::int32_t;

[[nodiscard]] constexpr AudioStatus fourCharacterCode(std::string_view code) {
  AudioStatus status = 0;
  for (const char character : code) status = (status << 8) | static_cast<unsigned char>(character);
  return status;
}

namespace audioformat {
inline constexpr AudioStatus unspecifiedError = fourCharacterCode("what");
inline constexpr AudioStatus unsupportedPropertyError = fourCharacterCode("prop");
inline constexpr AudioStatus badPropertySizeError = fourCharacterCode("!siz");
inline constexpr AudioStatus badSpecifierSizeError = fourCharacterCode("!spc");
inline constexpr AudioStatus unsupportedDataFormatError = fourCharacterCode("fmt?");
inline constexpr AudioStatus unknownFormatError = fourCharacterCode("!fmt");

// The whole size an ID3v2 tag gives itself in `tag`, which begins with the tag's header:
// the header, the frames and the footer when it has one. Fails with badSpecifierSizeError
// when `tag` is shorter than a header, and unsupportedDataFormatError when it does not begin
// with one.
[[nodiscard]] AudioStatus id3TagSize(std::span<const std::uint8_t> tag, std::uint32_t& size);
}  // namespace audioformat

// A media file open for reading, as the audio-file service hands it out: its ID3v2 tag as
// stored and its information (tags and playing time). Made by open(); the file is closed
// when the object goes. Not shared between threads.
class AudioFile {
 public:
  // None when the path is not a regular file of a media kind the system reads (a folder, a
  // text file, a file that is missing or cannot be read).
  [[nodiscard]] static std::unique_ptr<AudioFile> open(const std::string& path);
  ~AudioFile();
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  // The size of the ID3v2 tag at the start of the file; none when it begins with no tag.
  [[nodiscard]] std::optional<std::uint32_t> id3TagSize() const;
  // Copies that tag, as stored, into `buffer`; false when there is none or it does not fit.
  [[nodiscard]] bool readID3Tag(std::span<std::uint8_t> buffer) const;
  // The file's tags and playing time; none when it offers neither.
  [[nodiscard]] std::optional<AudioMetadata> infoDictionary() const;

 private:
  struct Opened;
  explicit AudioFile(std::unique_ptr<Opened> opened);

  std::unique_ptr<Opened> opened_;
};

}  // namespace platform
