#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/KLAVPlayer.h"
#include "media/KLAudioFile.h"
#include "platform/base/URL.h"
#include "platform/media/MediaTime.h"
#include "platform/media/RemoteControl.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

class KLAudioPlayerController;

// The queue the audio player plays, described track by track; the player asks only about
// indexes below the count and keeps no copy of what it is told.
class KLAudioPlayerDataSource {
 public:
  virtual ~KLAudioPlayerDataSource() = default;

  [[nodiscard]] virtual std::int64_t numberOfTracksInPlayer(KLAudioPlayerController& player) = 0;
  [[nodiscard]] virtual std::string titleForTrack(KLAudioPlayerController& player, std::uint64_t index) = 0;
  [[nodiscard]] virtual std::string artistForTrack(KLAudioPlayerController& player, std::uint64_t index) = 0;
  [[nodiscard]] virtual std::string albumForTrack(KLAudioPlayerController& player, std::uint64_t index) = 0;
  // None when the track has no artwork.
  [[nodiscard]] virtual std::optional<platform::URL> artworkURLForTrack(KLAudioPlayerController& player,
                                                                       std::uint64_t index) = 0;
  // A fresh reading of the track's file: its URL, title, artist and duration.
  [[nodiscard]] virtual KLAudioFile audioTrackAtIndex(std::int64_t index) = 0;
};

// Told when the player starts and stops; every method may be left as it is.
class KLAudioPlayerDelegate {
 public:
  virtual ~KLAudioPlayerDelegate() = default;

  // After each track load, and each resume by the play/pause toggle or by the end of a track
  // during an interruption.
  virtual void musicPlayerDidStartPlaying(KLAudioPlayerController& /*player*/) {}
  // Before each track load, and on each pause by the play/pause toggle.
  virtual void musicPlayerDidStopPlaying(KLAudioPlayerController& /*player*/) {}
  // When the toggle loads the selected track into an empty player. The answer is not used.
  virtual std::int64_t didChangeTrack(KLAudioPlayerController& /*player*/, std::uint64_t /*index*/) { return 0; }
};

// The app's audio player: a queue of tracks that its data source describes by index, played
// one at a time through one KLAVPlayer, moving by next, previous and the end of each track
// with shuffle and repeat modes; the audio session, interruptions, remote control and the
// now-playing information; and (later) its screen, whose refreshes are empty for now.
//
// One exists, made by the music playlist manager, which is its delegate and data source
// (held weakly: the manager outlives it). The player keeps no copy of the queue: "count" is
// always the data source's answer of the moment. Between destructPlayer() and the next
// initializePlayer() there is no KLAVPlayer, and what would reach it does nothing. Main
// thread only.
class KLAudioPlayerController : public platform::ViewController, public platform::RemoteControlResponder {
 public:
  explicit KLAudioPlayerController(platform::MakeKey key);
  KLAudioPlayerController(platform::MakeKey key, std::weak_ptr<KLAudioPlayerDelegate> delegate,
                          std::weak_ptr<KLAudioPlayerDataSource> dataSource);
  ~KLAudioPlayerController() override;

  // The player's life: a new KLAVPlayer with its observers; dropping it (it falls silent);
  // and, after the queue was replaced, a fresh player left idle without an item.
  void initializePlayer();
  void destructPlayer();
  void reloadTracks();

  // Selects and starts the track; an index at or past the count is ignored.
  void setSelectedIndex(std::uint64_t index);
  // Loads and starts the track; an index at or past the count is ignored.
  void playItemAtIndex(std::uint64_t index);
  // The play/pause toggle: loads the selected track into an empty player, else pauses or
  // resumes.
  void play();
  void next();
  void previous();
  [[nodiscard]] bool canGoToNextTrack();
  [[nodiscard]] bool canGoToPreviousTrack() const { return selectedIndex_ != 0; }
  [[nodiscard]] bool isPlaying() const { return player_ && player_->playing(); }

  // The mode buttons of the screen: shuffle on and off; repeat none -> all -> one -> none.
  void toggleShuffle();
  void toggleRepeat();

  [[nodiscard]] const std::shared_ptr<KLAVPlayer>& player() const { return player_; }
  [[nodiscard]] std::uint64_t selectedIndex() const { return selectedIndex_; }
  [[nodiscard]] bool shuffle() const { return shuffle_; }
  [[nodiscard]] bool repeatOne() const { return repeatOne_; }
  [[nodiscard]] bool repeatAll() const { return repeatAll_; }

  // Observer entries: the player's key paths, the end of any player item in the process,
  // and "PlaybackStartedNotification".
  void observeValueForKeyPath(const std::string& keyPath, const void* object, const platform::KeyValueChange& change);
  void playerItemDidReachEnd(const platform::Notification& notification);
  void playerItemDidStartPlaying(const platform::Notification& notification);

  // The screen's refreshes. The screen is not built yet: all but syncScrubber() are empty,
  // and syncScrubber() publishes the elapsed time.
  void updateViewForPlayerInfo() {}
  void updateViewForPlayerState() {}
  void updateArtworkImage() {}
  void syncScrubber();
  // The current item's duration once it is ready to play, else the invalid time.
  [[nodiscard]] platform::MediaTime playerItemDuration() const;

  // What the screen's first load switches on: the player becomes first responder, the app
  // begins receiving remote-control events, the audio session is set up and interruptions
  // are observed. Never undone.
  void setUpMediaServices();
  // The playback category, then activation; failures are logged and playback goes on.
  bool setUpAudioSession();
  void onAudioSessionEvent(const platform::Notification& notification);
  void beginInterruption();
  // Resumes on the next turn of the main queue when the player played as it began.
  void endInterruption();
  [[nodiscard]] bool interrupted() const { return interrupted_; }

  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
  void remoteControlReceivedWithEvent(const platform::Event& event) override;
  // Double speed backwards or forwards until endSeeking(): not a jump.
  void beginSeekingForward();
  void beginSeekingBackward();
  void endSeeking();

  // The now-playing information: all of it for the track that starts, then the elapsed time
  // (each second, through syncScrubber()), the artwork and the rate.
  void initNowPlayingInfoForNewTrack();
  void updateNowPlayingInfoPlaybackTime();
  void updateNowPlayingInfoArtwork();
  void updateNowPlayingInfoPlaybackRate(double rate);

 private:
  // The data source's count; 0 without a data source.
  [[nodiscard]] std::uint64_t count();
  // The picture the screen's artwork view shows; none until the screen is built.
  [[nodiscard]] std::shared_ptr<platform::Image> artworkViewImage() const { return nullptr; }
  // Puts the artwork view's picture into `info`, when it shows one.
  void addArtworkViewImage(platform::Dictionary& info) const;
  // Writes back a copy of the now-playing dictionary (an empty one when there is none) that
  // `change` has changed.
  static void changeNowPlayingInfo(const std::function<void(platform::Dictionary&)>& change);

  std::weak_ptr<KLAudioPlayerDelegate> delegate_;
  std::weak_ptr<KLAudioPlayerDataSource> dataSource_;
  std::shared_ptr<KLAVPlayer> player_;
  std::uint64_t selectedIndex_ = 0;
  bool shuffle_ = false;
  bool repeatOne_ = false;
  bool repeatAll_ = false;
  bool interrupted_ = false;
  bool playerPlayingBeforeInterruption_ = false;

  // Last, so that they end first: their blocks reach into the fields above.
  std::vector<platform::Subscription> playerObservations_;
  platform::Subscription startObs_;
  platform::Subscription timeObs_;
  platform::Subscription endObservation_;
  platform::Subscription startObservation_;
  platform::Subscription interruptionObservation_;
};
