// The audio player's side that meets the system's media services: the audio session and its
// interruptions, remote control and the now-playing information.
#include <cstdint>

#include "media/KLAudioPlayerController.h"
#include "platform/base/Log.h"
#include "platform/media/AudioSession.h"
#include "platform/media/NowPlayingInfoCenter.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"

using platform::NowPlayingInfoCenter;

// The first-responder and audio-session results are not checked here, and the interruption
// subscription is kept in interruptionObservation_ so it ends with the controller.
void KLAudioPlayerController::setUpMediaServices() {
  platform::requireMainThread();
  (void)becomeFirstResponder();
  platform::RemoteControl::sharedInstance().beginReceivingRemoteControlEvents();
  (void)setUpAudioSession();
  interruptionObservation_ = platform::NotificationCenter::defaultCenter().addObserver(
      platform::AudioSession::interruptionNotification, nullptr,
      [this](const platform::Notification& notification) { onAudioSessionEvent(notification); });
}

bool KLAudioPlayerController::setUpAudioSession() {
  auto& session = platform::AudioSession::sharedInstance();
  platform::Error error;
  // Stops at the first failing step, so activation is not tried when the category cannot be set;
  // either failure returns false after one log line.
  if (!session.setCategory(platform::AudioSession::categoryPlayback, &error)) {
    platform::log("%s Error setting category: %s", __func__, error.localizedDescription().c_str());
    return false;
  }
  if (!session.setActive(true, &error)) {
    platform::log("%s", error.localizedDescription().c_str());
    return false;
  }
  return true;
}

void KLAudioPlayerController::onAudioSessionEvent(const platform::Notification& notification) {
  platform::log("Interruption notification name %s", notification.name.c_str());
  if (notification.name != platform::AudioSession::interruptionNotification) return;
  platform::log("Interruption notification received %s!", platform::Value(notification.userInfo).description().c_str());
  // A notification without a type is ignored; a type that is not an integer reads as -1 and falls
  // to the default branch.
  const auto type = notification.userInfo.find(platform::AudioSession::interruptionTypeKey);
  if (type == notification.userInfo.end()) return;
  switch (type->second.asInteger().value_or(-1)) {
    case static_cast<std::int64_t>(platform::AudioSession::InterruptionType::Began):
      platform::log("Interruption began!");
      beginInterruption();
      break;
    case static_cast<std::int64_t>(platform::AudioSession::InterruptionType::Ended):
      platform::log("Interruption ended!");
      endInterruption();
      break;
    default:
      break;
  }
}

void KLAudioPlayerController::beginInterruption() {
  interrupted_ = true;
  // Recorded before pausing, since the pause would make isPlaying() false and endInterruption()
  // would then never resume.
  playerPlayingBeforeInterruption_ = isPlaying();
  if (player_) player_->pause();
}

void KLAudioPlayerController::endInterruption() {
  interrupted_ = false;
  // The end's resume option is not consulted: what played before plays again.
  platform::DispatchQueue::main().async([weakSelf = weak_from_this()] {
    const auto self = std::static_pointer_cast<KLAudioPlayerController>(weakSelf.lock());
    if (!self) return;
    if (self->player_ && self->playerPlayingBeforeInterruption_) self->player_->play();
    // Cleared after each end, so a second end notification without a new beginning does not resume
    // again.
    self->playerPlayingBeforeInterruption_ = false;
  });
}

void KLAudioPlayerController::remoteControlReceivedWithEvent(const platform::Event& event) {
  if (event.type != platform::EventType::RemoteControl) return;
  using Subtype = platform::EventSubtype;
  switch (event.subtype) {
    // Play and Pause each act only when they would change the state, through the same toggle as
    // the play button; Play with nothing loaded loads the selected track.
    case Subtype::RemoteControlPlay:
      if (!isPlaying()) play();
      break;
    case Subtype::RemoteControlPause:
      if (isPlaying()) play();
      break;
    case Subtype::RemoteControlTogglePlayPause:
      play();
      break;
    // Next and Previous are ignored when canGoToNextTrack() or canGoToPreviousTrack() says no; at
    // index 0 Previous does nothing.
    case Subtype::RemoteControlNextTrack:
      if (canGoToNextTrack()) next();
      break;
    case Subtype::RemoteControlPreviousTrack:
      if (canGoToPreviousTrack()) previous();
      break;
    case Subtype::RemoteControlBeginSeekingBackward:
      beginSeekingBackward();
      break;
    case Subtype::RemoteControlBeginSeekingForward:
      beginSeekingForward();
      break;
    case Subtype::RemoteControlEndSeekingBackward:
    case Subtype::RemoteControlEndSeekingForward:
      endSeeking();
      break;
    default:  // stop, and anything else
      break;
  }
}

void KLAudioPlayerController::beginSeekingForward() {
  // The published rate is set even when there is no player.
  if (player_) player_->setRate(2);
  updateNowPlayingInfoPlaybackRate(2);
}

void KLAudioPlayerController::beginSeekingBackward() {
  if (player_) player_->setRate(-2);
  updateNowPlayingInfoPlaybackRate(-2);
}

void KLAudioPlayerController::endSeeking() {
  if (player_) player_->setRate(1);
  updateNowPlayingInfoPlaybackRate(1);
}

void KLAudioPlayerController::initNowPlayingInfoForNewTrack() {
  const std::uint64_t count = this->count();
  // Nothing is published without a selected track inside the queue, leaving the previous
  // dictionary in place.
  if (selectedIndex_ >= count || count < 1) return;
  // The title, artist and duration come from a fresh reading of the file, not from the data
  // source's title and artist answers.
  const KLAudioFile track = dataSource_.lock()->audioTrackAtIndex(static_cast<std::int64_t>(selectedIndex_));
  // Replaces the whole dictionary, so keys from the previous track do not carry over, unlike the
  // partial updates below.
  platform::Dictionary info{
      {NowPlayingInfoCenter::mediaItemPropertyTitle, track.title()},
      {NowPlayingInfoCenter::mediaItemPropertyArtist, track.artist()},
      {NowPlayingInfoCenter::mediaItemPropertyPlaybackDuration, static_cast<double>(track.duration())},
      {NowPlayingInfoCenter::nowPlayingInfoPropertyPlaybackRate, player_ ? static_cast<double>(player_->rate()) : 0.0},
      {NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime,
       player_ ? static_cast<double>(player_->currentTime().wholeSeconds()) : 0.0},
  };
  addArtworkViewImage(info);
  NowPlayingInfoCenter::defaultCenter().setNowPlayingInfo(std::move(info));
}

void KLAudioPlayerController::updateNowPlayingInfoPlaybackTime() {
  // Called each second through syncScrubber(); only the elapsed key changes.
  const std::int64_t elapsed = player_ ? player_->currentTime().wholeSeconds() : 0;
  changeNowPlayingInfo([elapsed](platform::Dictionary& info) {
    info[NowPlayingInfoCenter::nowPlayingInfoPropertyElapsedPlaybackTime] = elapsed;
  });
}

void KLAudioPlayerController::updateNowPlayingInfoArtwork() {
  changeNowPlayingInfo([this](platform::Dictionary& info) { addArtworkViewImage(info); });
}

void KLAudioPlayerController::updateNowPlayingInfoPlaybackRate(double rate) {
  changeNowPlayingInfo(
      [rate](platform::Dictionary& info) { info[NowPlayingInfoCenter::nowPlayingInfoPropertyPlaybackRate] = rate; });
}

// With no artwork image shown, or one the center cannot wrap, the dictionary keeps whatever
// artwork it had.
void KLAudioPlayerController::addArtworkViewImage(platform::Dictionary& info) const {
  const auto image = artworkViewImage();
  if (!image) return;
  if (auto artwork = NowPlayingInfoCenter::artworkWithImage(*image)) {
    info[NowPlayingInfoCenter::mediaItemPropertyArtwork] = std::move(*artwork);
  }
}

void KLAudioPlayerController::changeNowPlayingInfo(const std::function<void(platform::Dictionary&)>& change) {
  auto& center = NowPlayingInfoCenter::defaultCenter();
  // Read, changed and written back as a whole, so keys other than the changed one survive; with no
  // dictionary yet, the change starts from an empty one.
  platform::Dictionary info = center.nowPlayingInfo().value_or(platform::Dictionary{});
  change(info);
  center.setNowPlayingInfo(std::move(info));
}
