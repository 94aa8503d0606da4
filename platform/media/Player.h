#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/base/Date.h"
#include "platform/base/Error.h"
#include "platform/media/Bitmap.h"
#include "platform/media/MediaTime.h"
#include "platform/media/PlayerItem.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/ObservedProperty.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/Make.h"

namespace platform {

namespace media_detail {
class PlaybackEngine;
}

enum class PlayerStatus : std::int64_t { Unknown = 0, ReadyToPlay = 1, Failed = 2 };

// Plays one item at a time through the engine PlaybackEngines.h chose. Made with
// make<Player>() (subclasses too); main thread only, and every observer and completion runs
// there.
//
// Its status is unknown until its first item is ready to play, then ready for good; failed
// when the engine cannot run here. The rate is what the player is asked to play at (0
// paused, 1 normal, negative backwards); set before the item is ready, it is applied once it
// is. At the item's end the current time is the duration, the rate becomes 0 and
// PlayerItem::didPlayToEndTimeNotification is posted; play() there sets the rate but plays
// nothing, and no second end comes until a seek moves back. Playing backwards stops at the
// start with the rate 0 and no notification. An item that fails never ends. Once an item is
// replaced, nothing more is heard of it; a player that is dropped falls silent at once.
class Player : public std::enable_shared_from_this<Player> {
 public:
  explicit Player(MakeKey key);
  virtual ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  [[nodiscard]] PlayerStatus status() const { return static_cast<PlayerStatus>(status_.get()); }
  // Why the status is failed.
  [[nodiscard]] const std::optional<Error>& error() const { return error_; }

  [[nodiscard]] std::shared_ptr<PlayerItem> currentItem() const { return currentItem_.get(); }
  // Loads `item` (null leaves the player empty) in place of the current one, keeping the rate,
  // so that a playing player plays the new item once it is ready. A pending seek ends
  // unfinished.
  void replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item);

  [[nodiscard]] float rate() const { return static_cast<float>(rate_.get()); }
  // The same rate again changes nothing.
  void setRate(float rate);
  void play() { setRate(1); }
  void pause() { setRate(0); }

  [[nodiscard]] float volume() const { return volume_; }
  // Kept within 0 (silent) and 1.
  void setVolume(float volume);

  // Zero without an item or before it is ready; a seek's target until it has landed.
  [[nodiscard]] MediaTime currentTime() const;
  // Moves to `time`, kept within the item; `completion` is told true once it has landed, or
  // false when a newer seek or another item overtakes it, or when there is nothing to seek
  // (no item, a failed item or player, a time without a numeric value). Before the item is
  // ready, the seek waits for it. `completion` always runs later on the main queue.
  void seekToTime(MediaTime time, std::function<void(bool finished)> completion = {});

  // Calls `block` with the current time every `interval` of playing time while time moves
  // (the item is ready and playing, no seek pending), and at once whenever the rate changes
  // or a seek lands. A non-numeric or non-positive interval gives an inactive subscription.
  [[nodiscard]] Subscription addPeriodicTimeObserverForInterval(MediaTime interval,
                                                                std::function<void(MediaTime)> block);
  // Calls `block` each time playback crosses one of `times`, in either direction of play.
  [[nodiscard]] Subscription addBoundaryTimeObserverForTimes(std::vector<MediaTime> times,
                                                             std::function<void()> block);

  // Observes "status" (a number), "rate" (a number) or "currentItem.<key>", a key of the
  // current item (see PlayerItem), reported again for each new item (no value when there is
  // none). Other key paths give an inactive subscription.
  [[nodiscard]] Subscription observeValueForKeyPath(std::string_view keyPath,
                                                    std::function<void(const KeyValueChange&)> observer,
                                                    ObserveInitial initial = ObserveInitial::No);

  // The video frame shown last; null without an item that has video.
  [[nodiscard]] std::shared_ptr<const Bitmap> currentVideoFrame() const;

 private:
  class EngineEvents;
  friend class EngineEvents;
  struct PeriodicObserver;
  struct BoundaryObserver;
  // Where an item's playback stopped at one of its ends; play() heading past it plays nothing.
  enum class Edge { None, End, Start };
  struct PendingSeek {
    MediaTime time;
    std::function<void(bool)> completion;
    bool sentToEngine = false;
  };

  void engineDidLoad(MediaTime duration);
  void engineDidFail(const Error& error);
  void engineDidFinishSeeking();
  void engineDidReachEnd();

  // Hands the rate to a ready engine that is not seeking.
  void applyRate();
  void sendSeekToEngine();
  // Ends the pending seek with `finished`, later on the main queue.
  void endPendingSeek(bool finished);
  [[nodiscard]] MediaTime clampedToItem(MediaTime time) const;
  [[nodiscard]] bool isTimeMoving() const;
  // After anything that starts, stops or moves time: the observers' timers follow.
  void timeDidChange();
  void schedule(const std::shared_ptr<PeriodicObserver>& observer);
  // Waits at least `shortestWait` for the next boundary.
  void schedule(const std::shared_ptr<BoundaryObserver>& observer, TimeInterval shortestWait = 0);
  void callPeriodicObservers();
  void updatePlayingActivity();
  // The engine plays at this player's volume under the app's output volume.
  void applyVolume();

  ObservedProperty<std::int64_t> status_{static_cast<std::int64_t>(PlayerStatus::Unknown)};
  std::optional<Error> error_;
  ObservedProperty<std::shared_ptr<PlayerItem>> currentItem_;
  ObservedProperty<double> rate_{0};
  float volume_ = 1;
  // What the engine has done with the current item.
  bool itemLoaded_ = false;
  bool itemFailed_ = false;
  Edge edge_ = Edge::None;
  // The direction the engine was last told to play in, which tells an end from a start.
  bool playsBackwards_ = false;
  std::optional<PendingSeek> seek_;
  std::vector<std::shared_ptr<PeriodicObserver>> periodicObservers_;
  std::vector<std::shared_ptr<BoundaryObserver>> boundaryObservers_;
  std::unique_ptr<EngineEvents> engineEvents_;
  Subscription outputVolumeObservation_;
  // Last, so that it goes first: nothing it reports can reach a player being destroyed.
  std::unique_ptr<media_detail::PlaybackEngine> engine_;
};

}  // namespace platform
