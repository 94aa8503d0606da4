#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/KLFile.h"
#include "media/KLAudioPlayerController.h"

// Owns the process's one audio player and its play queue: answers the player's questions
// about the queued tracks from their file records, and announces the player's starts and
// stops to the whole app with didStartPlayingNotification and didStopPlayingNotification
// (no object). Made on first use by sharedInstance(), never destroyed; main thread only.
//
// The queue holds the records themselves, in the order they were given. When a queued
// record is deleted elsewhere (a track removed from its playlist), the manager answers for
// it from the copy it took when the queue was set, so positions, the count and the track's
// file stay as they were.
class KLMusicPlaylistManager final : public KLAudioPlayerDataSource, public KLAudioPlayerDelegate {
 public:
  static constexpr const char* didStartPlayingNotification = "KLMusicPlayerDidStartPlaying";
  static constexpr const char* didStopPlayingNotification = "KLMusicPlayerDidStopPlaying";

  [[nodiscard]] static const std::shared_ptr<KLMusicPlaylistManager>& sharedInstance();

  [[nodiscard]] bool isPlaying() const { return audioPlayer_->isPlaying(); }
  // The queue's records; empty until a queue was first set.
  [[nodiscard]] std::vector<std::shared_ptr<KLFile>> files() const;
  [[nodiscard]] const std::shared_ptr<KLAudioPlayerController>& audioPlayer() const { return audioPlayer_; }

  // Makes `records` the queue. The same records in the same order (the same stored records,
  // whatever handles hold them) keep the queue, the player and what it plays; anything else
  // drops the player's playback first, and nothing plays until a track is chosen.
  void setFilesWithRecordList(const std::vector<std::shared_ptr<KLFile>>& records);
  // Selects and plays the track; an index at or past the count is ignored.
  void playTrackAtIndex(std::uint64_t index);

  // The name a track is shown with: its title tag with "+" read as a space and percent
  // escapes decoded, less the record's own extension (in any case); the file name instead
  // for a video, and for a title that is malformed or shorter than 2 characters.
  [[nodiscard]] static std::string displayTitle(const KLFile& record);

  std::int64_t numberOfTracksInPlayer(KLAudioPlayerController& player) override;
  std::string titleForTrack(KLAudioPlayerController& player, std::uint64_t index) override;
  std::string artistForTrack(KLAudioPlayerController& player, std::uint64_t index) override;
  std::string albumForTrack(KLAudioPlayerController& player, std::uint64_t index) override;
  std::optional<platform::URL> artworkURLForTrack(KLAudioPlayerController& player, std::uint64_t index) override;
  KLAudioFile audioTrackAtIndex(std::int64_t index) override;

  void musicPlayerDidStartPlaying(KLAudioPlayerController& player) override;
  void musicPlayerDidStopPlaying(KLAudioPlayerController& player) override;

 private:
  struct QueuedTrack {
    std::shared_ptr<KLFile> record;
    std::shared_ptr<const KLFile> copy;  // unmanaged, taken when the queue was set
  };

  KLMusicPlaylistManager() = default;
  // The record at `index`, or its copy once the record is gone.
  [[nodiscard]] const KLFile& trackAt(std::uint64_t index) const;
  [[nodiscard]] bool isQueue(const std::vector<std::shared_ptr<KLFile>>& records) const;

  std::optional<std::vector<QueuedTrack>> queue_;
  std::shared_ptr<KLAudioPlayerController> audioPlayer_;
};
