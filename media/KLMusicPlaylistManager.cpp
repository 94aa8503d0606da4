/*
 * Implements the playlist manager. Each queue entry pairs the record with an unmanaged copy made
 * by copyOf. The player's data-source questions go through trackAt, which answers from the copy
 * once the record is invalidated. Display titles are made by percent-decoding the title tag,
 * checking that the result is valid UTF-8, and removing the extension. isQueue lets
 * setFilesWithRecordList leave an unchanged queue and its playback alone.
 */
#include "media/KLMusicPlaylistManager.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <iterator>
#include <string_view>

#include "files/KLFileType.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"

namespace {

int hexValue(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  // -1 marks a character that is not a hex digit; removingPercentEncoding rejects the escape on
  // it.
  return -1;
}

bool isValidUTF8(std::string_view text) {
  // The lead byte of each longer sequence: its marker bits, the sequence's length and the
  // smallest character it may encode (anything less is an overlong form).
  struct Form {
    unsigned char mask;
    unsigned char marker;
    std::size_t length;
    char32_t smallest;
  };
  // For "é", bytes C3 A9: C3 & E0 is C0, so it is the 2-byte form. The code point is (C3 & 1F) <<
  // 6 | (A9 & 3F) = 0xE9, which is at least 0x80, so it is valid. C0 80 would give 0, an overlong
  // form, and is rejected.
  static constexpr Form forms[] = {{0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  for (std::size_t index = 0; index < text.size();) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
      ++index;
      continue;
    }
    const auto* form = std::ranges::find_if(forms, [lead](const Form& candidate) {
      return (lead & candidate.mask) == candidate.marker;
    });
    // A stray continuation byte (80–BF) or a lead of F8 and above matches no form. A sequence cut
    // off by the end of the text also fails.
    if (form == std::end(forms) || index + form->length > text.size()) return false;
    char32_t codePoint = lead & static_cast<unsigned char>(~form->mask);
    for (std::size_t next = 1; next < form->length; ++next) {
      const auto byte = static_cast<unsigned char>(text[index + next]);
      if ((byte & 0xC0) != 0x80) return false;
      codePoint = (codePoint << 6) | (byte & 0x3F);
    }
    // Surrogates and numbers past Unicode are not characters.
    if (codePoint < form->smallest || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
      return false;
    }
    index += form->length;
  }
  return true;
}

// The text with its percent escapes decoded; none when a "%" starts no escape or the bytes
// that come out are not UTF-8.
std::optional<std::string> removingPercentEncoding(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (text[index] != '%') {
      decoded += text[index];
      continue;
    }
    // A "%" needs two characters after it: "a%4" (size 3, "%" at 1) fails because 1 + 2 >= 3,
    // while "%41" passes.
    if (index + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[index + 1]);
    const int low = hexValue(text[index + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    index += 2;
  }
  // Decoding can produce any byte, so the whole result is checked; "%FF" alone yields none.
  if (!isValidUTF8(decoded)) return std::nullopt;
  return decoded;
}

std::size_t characterCount(std::string_view text) {
  // Every UTF-8 character has exactly one byte that is not a continuation byte.
  return static_cast<std::size_t>(
      std::ranges::count_if(text, [](char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }));
}

// `title` less "." and `extension` at its end, compared without regard to case.
std::string withoutExtension(std::string title, const std::string& extension) {
  // The title must be longer than the extension. "song.MP3" with extension "mp3" has its dot at 4
  // and becomes "song", while "mp3" itself stays as it is.
  if (extension.empty() || title.size() <= extension.size()) return title;
  const std::size_t dot = title.size() - extension.size() - 1;
  const auto sameLetter = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  if (title[dot] == '.' && std::equal(extension.begin(), extension.end(), title.begin() + dot + 1, sameLetter)) {
    title.erase(dot);
  }
  return title;
}

// An unmanaged record with the same values, which stays readable once the stored one is gone.
std::shared_ptr<const KLFile> copyOf(const KLFile& record) {
  // Only the fields set here are carried into the copy that trackAt answers from after the record
  // is invalidated.
  auto copy = std::make_shared<KLFile>();
  copy->setUniqueKey(record.uniqueKey());
  copy->setRemotePath(record.remotePath());
  copy->setRelativePath(record.relativePath());
  copy->setFile(record.file());
  copy->setExtension(record.extension());
  copy->setStatus(record.status());
  copy->setAudioTitle(record.audioTitle());
  copy->setAudioArtist(record.audioArtist());
  copy->setAudioAlbum(record.audioAlbum());
  copy->setAudioDuration(record.audioDuration());
  copy->setAudioArtworkRelativePath(record.audioArtworkRelativePath());
  return copy;
}

}  // namespace

const std::shared_ptr<KLMusicPlaylistManager>& KLMusicPlaylistManager::sharedInstance() {
  // A function-local static: two first callers get the same manager.
  static const auto* instance = new std::shared_ptr<KLMusicPlaylistManager>([] {
    std::shared_ptr<KLMusicPlaylistManager> manager(new KLMusicPlaylistManager);
    manager->audioPlayer_ = platform::make<KLAudioPlayerController>(std::weak_ptr<KLAudioPlayerDelegate>(manager),
                                                                    std::weak_ptr<KLAudioPlayerDataSource>(manager));
    return manager;
  }());
  return *instance;
}

std::vector<std::shared_ptr<KLFile>> KLMusicPlaylistManager::files() const {
  std::vector<std::shared_ptr<KLFile>> records;
  if (!queue_) return records;
  for (const QueuedTrack& track : *queue_) records.push_back(track.record);
  return records;
}

void KLMusicPlaylistManager::setFilesWithRecordList(const std::vector<std::shared_ptr<KLFile>>& records) {
  platform::requireMainThread();
  // An unchanged queue keeps the player untouched. Otherwise playback is dropped before the queue
  // it reads is replaced, and reloadTracks has the player read the new queue.
  if (isQueue(records)) return;
  audioPlayer_->destructPlayer();
  std::vector<QueuedTrack> queue;
  queue.reserve(records.size());
  for (const auto& record : records) queue.push_back(QueuedTrack{record, copyOf(*record)});
  queue_ = std::move(queue);
  audioPlayer_->reloadTracks();
}

void KLMusicPlaylistManager::playTrackAtIndex(std::uint64_t index) {
  platform::requireMainThread();
  // Whether the index is in range is left to the player's setSelectedIndex.
  audioPlayer_->setSelectedIndex(index);
}

std::string KLMusicPlaylistManager::displayTitle(const KLFile& record) {
  std::string text = record.audioTitle().value_or("");
  // "+" becomes a space before decoding, so an escaped "%2B" still comes out as "+". The tag
  // "My+Song%21.mp3" with extension "mp3" gives "My Song!".
  std::ranges::replace(text, '+', ' ');
  const auto decoded = removingPercentEncoding(text);
  const std::string title = decoded ? withoutExtension(*decoded, record.extension().value_or("")) : "";
  const auto type = KLFileType::fileTypeForFilePath(record.localPath());
  // A failed decode leaves an empty title, which has fewer than 2 characters, so the file name is
  // shown; ".mp3" alone does the same once its extension is removed.
  if ((type && type->isVideo()) || characterCount(title) < 2) return record.file().value_or("");
  return title;
}

std::int64_t KLMusicPlaylistManager::numberOfTracksInPlayer(KLAudioPlayerController&) {
  return queue_ ? static_cast<std::int64_t>(queue_->size()) : 0;
}

std::string KLMusicPlaylistManager::titleForTrack(KLAudioPlayerController&, std::uint64_t index) {
  return displayTitle(trackAt(index));
}

std::string KLMusicPlaylistManager::artistForTrack(KLAudioPlayerController&, std::uint64_t index) {
  return trackAt(index).audioArtist().value_or("");
}

std::string KLMusicPlaylistManager::albumForTrack(KLAudioPlayerController&, std::uint64_t index) {
  return trackAt(index).audioAlbum().value_or("");
}

std::optional<platform::URL> KLMusicPlaylistManager::artworkURLForTrack(KLAudioPlayerController&, std::uint64_t index) {
  const auto path = trackAt(index).audioArtworkPath();
  // An empty artwork path counts as no artwork.
  if (!path || path->empty()) return std::nullopt;
  return platform::URL::fileURLWithPath(*path);
}

KLAudioFile KLMusicPlaylistManager::audioTrackAtIndex(std::int64_t index) {
  // The signed index is converted as it is; a negative one would become huge and fail trackAt's
  // assertion.
  return KLAudioFile(platform::URL::fileURLWithPath(trackAt(static_cast<std::uint64_t>(index)).localPath()));
}

void KLMusicPlaylistManager::musicPlayerDidStartPlaying(KLAudioPlayerController&) {
  platform::NotificationCenter::defaultCenter().post(didStartPlayingNotification);
}

void KLMusicPlaylistManager::musicPlayerDidStopPlaying(KLAudioPlayerController&) {
  platform::NotificationCenter::defaultCenter().post(didStopPlayingNotification);
}

const KLFile& KLMusicPlaylistManager::trackAt(std::uint64_t index) const {
  // The assertion is active only in builds without NDEBUG.
  assert(queue_ && index < queue_->size() && "the player asks only about queued tracks");
  const QueuedTrack& track = (*queue_)[index];
  if (track.record->isInvalidated()) return *track.copy;
  return *track.record;
}

bool KLMusicPlaylistManager::isQueue(const std::vector<std::shared_ptr<KLFile>>& records) const {
  if (!queue_ || queue_->size() != records.size()) return false;
  return std::ranges::equal(*queue_, records, [](const QueuedTrack& queued, const std::shared_ptr<KLFile>& record) {
    // An invalidated queued record never matches, so a queue holding a deleted track is always
    // replaced by the next set.
    return !queued.record->isInvalidated() && queued.record->isSameObject(*record);
  });
}
