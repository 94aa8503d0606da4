/*
 * Opens media files through TagLib and turns them into AudioMetadata or cover-picture bytes.
 * openMediaFile screens a path first with std::filesystem and then with TagLib's own type
 * detection, logging why it refuses one. metadataOf maps the generic tag and audio properties and
 * gives none when it finds nothing. readCoverArt downcasts to the concrete container type and
 * takes that type's first picture. Cover art opens with Properties::Skip, so the audio properties
 * are not read for it.
 */
#include "platform/media/AudioMetadata.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/audioproperties.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/tag.h>

#include <filesystem>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/media/TagLibFile.h"

namespace platform {
namespace media_detail {

std::optional<TagLib::FileRef> openMediaFile(const std::string& path, Properties properties) {
  std::error_code failure;
  // The error_code overload does not throw: a missing path or an unreadable one simply counts as
  // not a regular file.
  if (!std::filesystem::is_regular_file(path, failure)) {
    log("No media metadata in %s: not a regular file", path.c_str());
    return std::nullopt;
  }
  // The second argument tells TagLib whether to read audio properties. Average picks a middle
  // accuracy for the duration estimate.
  TagLib::FileRef file(path.c_str(), properties == Properties::Read, TagLib::AudioProperties::Average);
  if (file.isNull()) {
    log("No media metadata in %s: not a media file of a known kind", path.c_str());
    return std::nullopt;
  }
  return file;
}

}  // namespace media_detail

namespace {

using media_detail::openMediaFile;
using media_detail::Properties;

std::optional<std::string> nonEmpty(const TagLib::String& text) {
  if (text.isEmpty()) return std::nullopt;
  // to8Bit(true) converts to UTF-8, matching the fields of AudioMetadata.
  return text.to8Bit(true);
}

Data bytesOf(const TagLib::ByteVector& bytes) { return Data(bytes.begin(), bytes.end()); }

std::optional<Data> firstPicture(TagLib::ID3v2::Tag* tag) {
  if (!tag) return std::nullopt;
  const TagLib::ID3v2::FrameList frames = tag->frameList("APIC");
  if (frames.isEmpty()) return std::nullopt;
  // The list holds base frame pointers. A frame with the ID "APIC" that is not an
  // AttachedPictureFrame yields none, and only the first frame is looked at.
  const auto* picture = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
  if (!picture) return std::nullopt;
  return bytesOf(picture->picture());
}

std::optional<Data> firstPicture(TagLib::MP4::Tag* tag) {
  // A tag without a "covr" item gives none before any item is read.
  if (!tag || !tag->contains("covr")) return std::nullopt;
  const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
  if (covers.isEmpty()) return std::nullopt;
  return bytesOf(covers.front().data());
}

std::optional<Data> firstPicture(TagLib::FLAC::File& file) {
  const TagLib::List<TagLib::FLAC::Picture*> pictures = file.pictureList();
  if (pictures.isEmpty()) return std::nullopt;
  return bytesOf(pictures.front()->data());
}

}  // namespace

// Takes title, artist and album from the generic tag, mapping empty strings to absent, and takes
// the duration only when there is an audio stream.
std::optional<AudioMetadata> media_detail::metadataOf(const TagLib::FileRef& file, const std::string& path) {
  AudioMetadata metadata;
  if (const TagLib::Tag* tag = file.tag()) {
    metadata.title = nonEmpty(tag->title());
    metadata.artist = nonEmpty(tag->artist());
    metadata.album = nonEmpty(tag->album());
  }
  // The library answers a file of a known extension even when it finds no audio in it; a
  // stream without a sample rate is no stream.
  const TagLib::AudioProperties* properties = file.audioProperties();
  // The length is given in milliseconds: 215500 ms becomes 215.5 seconds.
  if (properties && properties->sampleRate() > 0) metadata.duration = properties->lengthInMilliseconds() / 1000.0;
  // Comparing with a default-built value tests that all four fields are absent.
  if (metadata == AudioMetadata{}) {
    log("No media metadata in %s: neither tags nor an audio stream", path.c_str());
    return std::nullopt;
  }
  return metadata;
}

std::optional<AudioMetadata> readAudioMetadata(const std::string& path) {
  const std::optional<TagLib::FileRef> file = openMediaFile(path, Properties::Read);
  if (!file) return std::nullopt;
  return media_detail::metadataOf(*file, path);
}

std::optional<Data> readCoverArt(const std::string& path) {
  const std::optional<TagLib::FileRef> file = openMediaFile(path, Properties::Skip);
  if (!file) return std::nullopt;
  TagLib::File* media = file->file();
  // Each container is tried in turn. An AIFF file's tag() is an ID3v2 tag, so it uses the same
  // overload as MPEG. Any other kind of file yields none.
  if (auto* mpeg = dynamic_cast<TagLib::MPEG::File*>(media)) return firstPicture(mpeg->ID3v2Tag());
  if (auto* aiff = dynamic_cast<TagLib::RIFF::AIFF::File*>(media)) return firstPicture(aiff->tag());
  if (auto* mp4 = dynamic_cast<TagLib::MP4::File*>(media)) return firstPicture(mp4->tag());
  if (auto* flac = dynamic_cast<TagLib::FLAC::File*>(media)) return firstPicture(*flac);
  return std::nullopt;
}

}  // namespace platform
