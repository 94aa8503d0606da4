// The audio player's playback and queue; its media services are in
// KLAudioPlayerControllerMediaServices.cpp.
#include "media/KLAudioPlayerController.h"

#include <algorithm>
#include <cstdlib>

#include "media/KLAudioPlayerTableViewCell.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/media/PlayerItem.h"
#include "platform/ui/Button.h"
#include "platform/runtime/ThreadRules.h"

namespace {

// Posted by the boundary-time observer set in initializePlayer() and observed by the constructor,
// which routes it to playerItemDidStartPlaying().
constexpr const char* playbackStartedNotification = "PlaybackStartedNotification";

// Puts the change's new and old values into one dictionary for the log line; a side the change
// lacks is left out rather than shown empty.
std::string describe(const platform::KeyValueChange& change) {
  platform::Dictionary values;
  if (change.newValue) values["new"] = *change.newValue;
  if (change.oldValue) values["old"] = *change.oldValue;
  return platform::Value(std::move(values)).description();
}

}  // namespace

// In the two-argument constructor this body runs before the delegate and data source are set, so
// the initial status report and the first screen refreshes here see a count of 0 and change
// nothing in the queue.
KLAudioPlayerController::KLAudioPlayerController(platform::MakeKey key) : ViewController(key) {
  platform::requireMainThread();
  // The blocks reach this controller through `this`: the subscriptions end with it.
  auto& center = platform::NotificationCenter::defaultCenter();
  endObservation_ = center.addObserver(platform::PlayerItem::didPlayToEndTimeNotification, nullptr,
                                       [this](const platform::Notification& notification) {
                                         playerItemDidReachEnd(notification);
                                       });
  startObservation_ = center.addObserver(playbackStartedNotification, nullptr,
                                         [this](const platform::Notification& notification) {
                                           playerItemDidStartPlaying(notification);
                                         });
  initializePlayer();
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

KLAudioPlayerController::KLAudioPlayerController(platform::MakeKey key, std::weak_ptr<KLAudioPlayerDelegate> delegate,
                                                 std::weak_ptr<KLAudioPlayerDataSource> dataSource)
    : KLAudioPlayerController(key) {
  delegate_ = std::move(delegate);
  dataSource_ = std::move(dataSource);
}

KLAudioPlayerController::~KLAudioPlayerController() = default;

void KLAudioPlayerController::initializePlayer() {
  platform::requireMainThread();
  player_ = platform::make<KLAVPlayer>();
  // Kept as the identity each report carries, so observeValueForKeyPath() can drop reports that
  // are not about the current player_.
  const void* observed = player_.get();
  // The first "status" report comes during its registration, and may already move the queue.
  for (const char* keyPath : {"status", "rate", "currentItem.duration"}) {
    // Each subscription is kept in playerObservations_, which destructPlayer() clears to end them.
    playerObservations_.push_back(player_->observeValueForKeyPath(
        keyPath,
        [this, keyPath, observed](const platform::KeyValueChange& change) {
          observeValueForKeyPath(keyPath, observed, change);
        },
        platform::ObserveInitial::Yes));
  }
  startObs_ = player_->addBoundaryTimeObserverForTimes({platform::MediaTime::make(1, 3)}, [] {
    platform::NotificationCenter::defaultCenter().post(playbackStartedNotification);
  });
  // Fires on each tick of the interval made from (1, 1); the scrubber is synced only when the
  // current item's duration, converted to the current time's timescale, differs from the zero
  // time.
  timeObs_ = player_->addPeriodicTimeObserverForInterval(platform::MediaTime::make(1, 1), [this](platform::MediaTime) {
    const auto item = player_->currentItem();
    const auto duration = item ? item->duration() : platform::MediaTime::invalid();
    if (duration.convertScale(player_->currentTime().timescale) != platform::MediaTime::zero()) syncScrubber();
  });
}

// Ends every observation before releasing the player, so no block reaches a dropped player; with
// no player it returns at once, so a second call does nothing.
void KLAudioPlayerController::destructPlayer() {
  platform::requireMainThread();
  if (!player_) return;
  playerObservations_.clear();
  startObs_.cancel();
  timeObs_.cancel();
  player_.reset();
}

void KLAudioPlayerController::reloadTracks() {
  platform::requireMainThread();
  // The old player goes first, and the new one's observers are registered before it is told to
  // stop, seek to zero and drop its item, leaving it idle.
  destructPlayer();
  initializePlayer();
  player_->stop();
  player_->seekToTime(platform::MediaTime::zero());
  player_->replaceCurrentItemWithPlayerItem(nullptr);
  // The rows of the former queue go: a shorter queue would leave rows past its end.
  if (songTableView_) songTableView_->reloadData();
  updateViewForPlayerInfo();
  updateViewForPlayerState();
  updateArtworkImage();
}

void KLAudioPlayerController::setSelectedIndex(std::uint64_t index) {
  platform::requireMainThread();
  const std::uint64_t count = this->count();
  // count() is asked once; an index at or past it, including one that wrapped below zero in
  // previous(), returns before anything changes.
  if (index >= count) return;
  selectedIndex_ = index;
  if (player_) player_->setVolume(1);
  if (songTableView_) {
    // Every visible row loses the mark first, then the selected row in section 0 gets it when the
    // table gives a cell of this type.
    for (const auto& cell : songTableView_->visibleCells()) {
      if (const auto row = std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(cell)) row->setIsSelectedIndex(false);
    }
    const auto selectedRow = std::dynamic_pointer_cast<KLAudioPlayerTableViewCell>(
        songTableView_->cellForRowAtIndexPath({0, static_cast<std::size_t>(index)}));
    if (selectedRow) selectedRow->setIsSelectedIndex(true);
  }
  // The title is the "2 of 3" text for the new index, set before the track loads.
  setTitle(positionText());
  playItemAtIndex(index);
  updateViewForPlayerInfo();
  updateViewForPlayerState();
  updateArtworkImage();
}

void KLAudioPlayerController::playItemAtIndex(std::uint64_t index) {
  platform::requireMainThread();
  if (index >= count()) return;
  // Locked once, so the stop and start calls go to the same delegate, and both are made even when
  // there is no player.
  const auto delegate = delegate_.lock();
  if (delegate) delegate->musicPlayerDidStopPlaying(*this);
  // Each call builds a fresh KLAudioFile, which reads the file's metadata again.
  const KLAudioFile track = dataSource_.lock()->audioTrackAtIndex(static_cast<std::int64_t>(index));
  if (player_) {
    player_->replaceCurrentItemWithPlayerItem(platform::PlayerItem::make(track.filePath()));
    player_->play();
  }
  if (delegate) delegate->musicPlayerDidStartPlaying(*this);
  updateViewForPlayerInfo();
  updateViewForPlayerState();
  // Runs after the new item is in place, so the rate and elapsed time it publishes come from the
  // new track.
  initNowPlayingInfoForNewTrack();
}

void KLAudioPlayerController::play() {
  platform::requireMainThread();
  // A selection left past the end, as after the queue shrank, makes the toggle do nothing.
  if (selectedIndex_ >= count()) return;
  const auto delegate = delegate_.lock();
  // With no item loaded the toggle loads the selected track; a playing player pauses; otherwise it
  // resumes. Each branch tells the delegate.
  if (!player_ || !player_->currentItem()) {
    playItemAtIndex(selectedIndex_);
    if (delegate) (void)delegate->didChangeTrack(*this, selectedIndex_);
  } else if (player_->playing()) {
    player_->pause();
    if (delegate) delegate->musicPlayerDidStopPlaying(*this);
  } else {
    player_->play();
    if (delegate) delegate->musicPlayerDidStartPlaying(*this);
  }
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

void KLAudioPlayerController::next() {
  platform::requireMainThread();
  const std::uint64_t count = this->count();
  if (count == 0) return;
  // Priority is shuffle, then repeat one, then repeat all; with none on, the last track gives
  // index count, which setSelectedIndex() ignores. With count 3 and index 2, repeat all gives 0,
  // while no mode gives 3 and playback stays.
  std::uint64_t target = selectedIndex_ + 1;
  if (shuffle_) {
    // Any track, the current one included, may come again.
    target = static_cast<std::uint64_t>(std::rand()) % count;
  } else if (repeatOne_) {
    target = selectedIndex_;
  } else if (repeatAll_ && selectedIndex_ + 1 == count) {
    target = 0;
  }
  setSelectedIndex(target);
}

void KLAudioPlayerController::previous() {
  platform::requireMainThread();
  // At index 0 the target wraps past every count and is ignored.
  setSelectedIndex(selectedIndex_ - 1);
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

bool KLAudioPlayerController::canGoToNextTrack() {
  const std::uint64_t count = this->count();
  if (count == 0) return false;
  if (repeatOne_ || repeatAll_ || shuffle_) return true;
  // Without a mode only a track before the last can advance; with count 3, index 2 gives false.
  return selectedIndex_ + 1 != count;
}

void KLAudioPlayerController::toggleShuffle() {
  platform::requireMainThread();
  shuffle_ = !shuffle_;
  if (shuffleButton_) {
    shuffleButton_->setImage(platform::Image::imageNamed(shuffle_ ? "player-shuffle-on" : "player-shuffle-off"),
                             platform::ControlState::Normal);
  }
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

void KLAudioPlayerController::toggleRepeat() {
  platform::requireMainThread();
  const bool wasAll = repeatAll_;
  // Traced: none (one off, all off) becomes all; all becomes one; one becomes none, since both
  // flags then end false.
  const bool wasNone = !repeatOne_ && !repeatAll_;
  repeatAll_ = wasNone;
  repeatOne_ = wasAll;
  if (repeatButton_) {
    const char* image = repeatAll_ ? "player-repeat-all" : repeatOne_ ? "player-repeat-one" : "player-repeat-none";
    repeatButton_->setImage(platform::Image::imageNamed(image), platform::ControlState::Normal);
  }
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

void KLAudioPlayerController::observeValueForKeyPath(const std::string& keyPath, const void* object,
                                                     const platform::KeyValueChange& change) {
  const std::uint64_t count = this->count();
  platform::log("%s: %s change: %s", __func__, keyPath.c_str(), describe(change).c_str());
  platform::log("Current number of tracks: %llu", static_cast<unsigned long long>(count));
  platform::log("Current selected index: %llu", static_cast<unsigned long long>(selectedIndex_));
  // Every report is logged, but only a status report about the current player, with a selection
  // inside the queue, acts.
  if (selectedIndex_ >= count || object != player_.get() || keyPath != "status") return;
  switch (static_cast<platform::PlayerStatus>(change.newValue->asInteger().value_or(0))) {
    case platform::PlayerStatus::ReadyToPlay:
      platform::log("PlayerStatusReadyToPlay");
      player_->play();
      break;
    case platform::PlayerStatus::Failed:
      platform::log("PlayerStatusFailed");
      if (canGoToNextTrack()) next();
      break;
    // Unknown is handled like Failed: the queue moves on when canGoToNextTrack() allows, else it
    // stays.
    case platform::PlayerStatus::Unknown:
      platform::log("PlayerStatusUnknown");
      if (canGoToNextTrack()) next();
      break;
  }
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

void KLAudioPlayerController::playerItemDidReachEnd(const platform::Notification& notification) {
  platform::log("%s: %s", __func__, notification.name.c_str());
  // The notification may come from any player item in the process. Advancing wins; at the queue's
  // end an interruption resumes play, and otherwise the player stops.
  if (canGoToNextTrack()) {
    next();
  } else if (interrupted_) {
    if (player_) player_->play();
    if (const auto delegate = delegate_.lock()) delegate->musicPlayerDidStartPlaying(*this);
  } else if (player_) {
    player_->stop();
  }
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

void KLAudioPlayerController::playerItemDidStartPlaying(const platform::Notification& notification) {
  platform::log("%s: %s", __func__, notification.name.c_str());
  updateViewForPlayerInfo();
  updateViewForPlayerState();
}

platform::MediaTime KLAudioPlayerController::playerItemDuration() const {
  const auto item = player_ ? player_->currentItem() : nullptr;
  if (!item || item->status() != platform::PlayerItemStatus::ReadyToPlay) return platform::MediaTime::invalid();
  return item->duration();
}

std::uint64_t KLAudioPlayerController::count() {
  const auto dataSource = dataSource_.lock();
  if (!dataSource) return 0;
  // The data source's answer is clamped at 0, so a negative count such as -1 reads as an empty
  // queue.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(dataSource->numberOfTracksInPlayer(*this), 0));
}
