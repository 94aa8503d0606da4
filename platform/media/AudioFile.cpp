/*
 * Reads the ID3v2 tag at the start of a media file that TagLib has opened for reading. The free
 * function audioformat::id3TagSize turns a 10-byte header into the whole tag's size. The member
 * id3TagSize reads that header from TagLib's stream and checks the size against the file length,
 * and readID3Tag reuses it before copying the tag. Each of these members seeks to 0 itself, so
 * they can be called in any order. infoDictionary hands the file and the path kept at open to
 * media_detail::metadataOf.
 */
#include "platform/media/AudioFile.h"

#include <taglib/tfile.h>

#include <algorithm>
#include <array>

#include "platform/media/TagLibFile.h"

namespace platform {
namespace {

// "ID3", version, revision, flags, then the size of what follows in four bytes of seven bits.
constexpr std::size_t id3HeaderSize = 10;
constexpr std::uint8_t id3FooterFlag = 0x10;

}  // namespace

// The four size bytes are synchsafe: each holds seven bits, so a byte of 0x80 or more cannot
// belong to a valid header.
AudioStatus audioformat::id3TagSize(std::span<const std::uint8_t> tag, std::uint32_t& size) {
  if (tag.size() < id3HeaderSize) return badSpecifierSizeError;
  // Bytes 3 and 4 are the version and revision, and a value of 0xFF in either is refused. Bytes 6
  // to 9 must each have the high bit clear.
  const bool isHeader = tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3' && tag[3] != 0xFF && tag[4] != 0xFF &&
                        std::all_of(tag.begin() + 6, tag.begin() + 10, [](std::uint8_t byte) { return byte < 0x80; });
  if (!isHeader) return unsupportedDataFormatError;
  std::uint32_t body = 0;
  // Worked example: size bytes 00 00 02 01 give (2 << 7) | 1 = 257.
  for (std::size_t index = 6; index < id3HeaderSize; ++index) body = (body << 7) | tag[index];
  // The 10-byte header is added to the body, and another 10 bytes are added when flag bit 0x10
  // marks a footer. So 257 becomes 267, or 277 with a footer.
  size = static_cast<std::uint32_t>(id3HeaderSize) + body + ((tag[5] & id3FooterFlag) ? id3HeaderSize : 0);
  return 0;
}

struct AudioFile::Opened {
  TagLib::FileRef file;
  std::string path;
};

AudioFile::AudioFile(std::unique_ptr<Opened> opened) : opened_(std::move(opened)) {}

AudioFile::~AudioFile() = default;

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path) {
  auto file = media_detail::openMediaFile(path, media_detail::Properties::Read);
  if (!file) return nullptr;
  // The constructor is private, so std::make_unique cannot build an AudioFile and a plain new is
  // used.
  return std::unique_ptr<AudioFile>(new AudioFile(std::make_unique<Opened>(Opened{std::move(*file), path})));
}

std::optional<std::uint32_t> AudioFile::id3TagSize() const {
  TagLib::File* stream = opened_->file.file();
  // The stream position is left wherever the last read put it, so each reader rewinds first.
  stream->seek(0);
  const TagLib::ByteVector header = stream->readBlock(id3HeaderSize);
  std::uint32_t size = 0;
  // readBlock may return fewer than 10 bytes from a short file. The span carries header.size(), so
  // such a file fails with badSpecifierSizeError and yields none.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(header.data());
  if (audioformat::id3TagSize({bytes, header.size()}, size) != 0) return std::nullopt;
  // A tag that claims more than the file holds is no whole tag.
  if (size > static_cast<std::uint64_t>(stream->length())) return std::nullopt;
  return size;
}

bool AudioFile::readID3Tag(std::span<std::uint8_t> buffer) const {
  const std::optional<std::uint32_t> size = id3TagSize();
  // A buffer smaller than the tag is refused before anything is read.
  if (!size || buffer.size() < *size) return false;
  TagLib::File* stream = opened_->file.file();
  // id3TagSize has just read the header and moved the position, so the stream is rewound again.
  stream->seek(0);
  const TagLib::ByteVector tag = stream->readBlock(*size);
  // A file cut short inside its tag has no whole tag to give.
  if (tag.size() != *size) return false;
  std::copy(tag.begin(), tag.end(), buffer.begin());
  return true;
}

std::optional<AudioMetadata> AudioFile::infoDictionary() const {
  return media_detail::metadataOf(opened_->file, opened_->path);
}

}  // namespace platform
