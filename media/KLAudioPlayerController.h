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
#include "platform/ui/InterfaceLayout.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

namespace platform {
class Button;
class ImageView;
class Label;
class MarqueeLabel;
class Slider;
class VolumeView;
}  // namespace platform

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
// now-playing information; and its screen (the interface layout "KLAudioPlayerController"):
// the artwork, which flips over to the queue, the title line, times, scrubber, buttons and
// volume. The screen's refreshes do nothing until its view has loaded.
//
// One exists, made by the music playlist manager, which is its delegate and data source
// (held weakly: the manager outlives it). The player keeps no copy of the queue: "count" is
// always the data source's answer of the moment. Between destructPlayer() and the next
// initializePlayer() there is no KLAVPlayer, and what would reach it does nothing. Main
// thread only.
class KLAudioPlayerController : public platform::ViewController,
                                public platform::RemoteControlResponder,
                                public platform::TableViewDataSource,
                                public platform::TableViewDelegate,
                                public platform::InterfaceLayoutOwner {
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

  // The screen's refreshes: the duration, position and scrubber range; the title line,
  // buttons, artwork and queue; the artwork alone; the scrubber and elapsed time (which also
  // publishes the elapsed time, screen or not).
  void updateViewForPlayerInfo();
  void updateViewForPlayerState();
  void updateArtworkImage();
  // While the queue shows, the toggle button shows the artwork.
  void showArtworkOnToggleButtonWhileQueueShows();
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

  // The screen.
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void connectOutlet(std::string_view name, const std::shared_ptr<platform::View>& object) override;
  // A form sheet on a pad, the presenter's area elsewhere.
  [[nodiscard]] platform::ModalPresentationStyle modalPresentationStyle() const override;
  // Flips the artwork over to the queue, scrolled to the current track, or back.
  void showSongFiles();
  [[nodiscard]] bool songTableShowing() const;
  // The scrubber: a touch pauses a playing track, each move seeks to whole seconds, and the
  // release plays again what the touch paused.
  void progressSliderTouchStarted();
  void progressSliderMoved();
  void progressSliderTouchEnded();
  void dismissAudioPlayer();

  // The outlets; null until the view loads.
  [[nodiscard]] const std::shared_ptr<platform::View>& containerView() const { return containerView_; }
  [[nodiscard]] const std::shared_ptr<platform::ImageView>& artworkView() const { return artworkView_; }
  [[nodiscard]] const std::shared_ptr<platform::TableView>& songTableView() const { return songTableView_; }
  [[nodiscard]] const std::shared_ptr<platform::MarqueeLabel>& marqueeLabel() const { return marqueeLabel_; }
  [[nodiscard]] const std::shared_ptr<platform::Label>& currentTime() const { return currentTime_; }
  [[nodiscard]] const std::shared_ptr<platform::Label>& itemDuration() const { return itemDuration_; }
  [[nodiscard]] const std::shared_ptr<platform::Label>& indexLabel() const { return indexLabel_; }
  [[nodiscard]] const std::shared_ptr<platform::Slider>& progressSlider() const { return progressSlider_; }
  [[nodiscard]] const std::shared_ptr<platform::VolumeView>& volumeSlider() const { return volumeSlider_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& playButton() const { return playButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& pauseButton() const { return pauseButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& previousButton() const { return previousButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& nextButton() const { return nextButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& repeatButton() const { return repeatButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& shuffleButton() const { return shuffleButton_; }
  [[nodiscard]] const std::shared_ptr<platform::Button>& toggleButton() const { return toggleButton_; }

  // The queue table.
  std::size_t numberOfRowsInSection(platform::TableView& tableView, std::size_t section) override;
  std::shared_ptr<platform::TableViewCell> cellForRowAtIndexPath(platform::TableView& tableView,
                                                                 const platform::IndexPath& indexPath) override;
  std::optional<double> heightForRowAtIndexPath(platform::TableView& tableView,
                                                const platform::IndexPath& indexPath) override;
  // Plays the row's track.
  void didSelectRowAtIndexPath(platform::TableView& tableView, const platform::IndexPath& indexPath) override;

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
  // The picture the screen's artwork view shows; none before the view loads.
  [[nodiscard]] std::shared_ptr<platform::Image> artworkViewImage() const;
  // The data source, when it is still there and the selected track is in its queue.
  [[nodiscard]] std::shared_ptr<KLAudioPlayerDataSource> selectedTrackSource();
  // "2 of 3" for the selected track.
  [[nodiscard]] std::string positionText();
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
  bool playerPlayingBeforeScrubbing_ = false;

  std::shared_ptr<platform::View> containerView_;
  std::shared_ptr<platform::ImageView> artworkView_;
  std::shared_ptr<platform::TableView> songTableView_;
  std::shared_ptr<platform::MarqueeLabel> marqueeLabel_;
  std::shared_ptr<platform::Label> currentTime_;
  std::shared_ptr<platform::Label> itemDuration_;
  std::shared_ptr<platform::Label> indexLabel_;
  std::shared_ptr<platform::Slider> progressSlider_;
  std::shared_ptr<platform::VolumeView> volumeSlider_;
  std::shared_ptr<platform::Button> playButton_;
  std::shared_ptr<platform::Button> pauseButton_;
  std::shared_ptr<platform::Button> previousButton_;
  std::shared_ptr<platform::Button> nextButton_;
  std::shared_ptr<platform::Button> repeatButton_;
  std::shared_ptr<platform::Button> shuffleButton_;
  std::shared_ptr<platform::Button> toggleButton_;
  std::shared_ptr<platform::View> loadedView_;  // the layout's root, while the view loads

  // Last, so that they end first: their blocks reach into the fields above.
  std::vector<platform::Subscription> playerObservations_;
  platform::Subscription startObs_;
  platform::Subscription timeObs_;
  platform::Subscription endObservation_;
  platform::Subscription startObservation_;
  platform::Subscription interruptionObservation_;
};

// Whether the controller is presented modally: itself, as the root of a presented navigation
// controller, or inside a tab bar controller presented by another.
[[nodiscard]] bool isModal(const platform::ViewController& controller);
