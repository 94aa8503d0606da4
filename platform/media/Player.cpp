/*
 * Drives one PlaybackEngine per player and keeps, beside it, the state that decides what callers
 * see: whether the item loaded or failed, which edge playback stopped at, and any pending seek.
 * Calls go down to the engine only when that state allows: a seek waits for the load, and a rate
 * waits for the load and for any seek to land. Engine events come back through EngineEvents into
 * the engineDid methods, which update that state. After each change timeDidChange() re-arms the
 * observers' timers, whose blocks hold only weak references to the player and observer.
 */
#include "platform/media/Player.h"

#include "platform/media/VolumeView.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/base/Log.h"
#include "platform/media/KeyValueObserving.h"
#include "platform/media/PlaybackActivity.h"
#include "platform/media/PlaybackEngine.h"
#include "platform/media/VolumeView.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"

namespace platform {
namespace {

// A boundary timer that fires before the engine's clock has reached the boundary waits
// again at least this long, so that an engine whose position lags cannot make it spin.
constexpr TimeInterval shortestBoundaryWait = 0.01;

}  // namespace

// The engine holds a reference to this adapter; it forwards every event to the player's private
// handlers.
class Player::EngineEvents final : public media_detail::PlaybackEngineClient {
 public:
  explicit EngineEvents(Player& player) : player_(player) {}
  void engineDidLoad(MediaTime duration) override { player_.engineDidLoad(duration); }
  void engineDidFail(const Error& error) override { player_.engineDidFail(error); }
  void engineDidFinishSeeking() override { player_.engineDidFinishSeeking(); }
  void engineDidReachEnd() override { player_.engineDidReachEnd(); }

 private:
  Player& player_;
};

struct Player::PeriodicObserver {
  TimeInterval interval;
  std::function<void(MediaTime)> block;  // null once cancelled
  std::shared_ptr<Timer> timer;
};

struct Player::BoundaryObserver {
  std::vector<MediaTime> times;
  std::function<void()> block;  // null once cancelled
  std::shared_ptr<Timer> timer;
};

// engineEvents_ is built in the initializer list because the engine receives a reference to it.
// Without an engine the player records the error and fails; the methods that would use the engine
// check engine_ first or are gated by itemLoaded_, which then stays false.
Player::Player(MakeKey) : engineEvents_(std::make_unique<EngineEvents>(*this)) {
  requireMainThread();
  Error error;
  engine_ = media_detail::makePlaybackEngine(*engineEvents_, error);
  if (engine_) {
    // The block reaches this player through `this`: the subscription ends with it.
    outputVolumeObservation_ = NotificationCenter::defaultCenter().addObserver(
        outputVolumeDidChangeNotification, nullptr, [this](const Notification&) { applyVolume(); });
    applyVolume();
    return;
  }
  log("Player cannot play: %s", error.localizedDescription().c_str());
  error_ = error;
  status_.set(static_cast<std::int64_t>(PlayerStatus::Failed));
}

// Invalidates every observer timer so none stays scheduled, and withdraws this player's address
// from the playing record.
Player::~Player() {
  for (const auto& observer : periodicObservers_) {
    if (observer->timer) observer->timer->invalidate();
  }
  for (const auto& observer : boundaryObservers_) {
    if (observer->timer) observer->timer->invalidate();
  }
  media_detail::setPlaying(this, false);
}

void Player::replaceCurrentItemWithPlayerItem(std::shared_ptr<PlayerItem> item) {
  requireMainThread();
  // The same item again neither reloads nor ends a pending seek.
  if (item == currentItem_.get()) return;
  // Everything learned of the former item is reset before loading, since the engine's events for
  // the new item set it again.
  endPendingSeek(false);
  itemLoaded_ = false;
  itemFailed_ = false;
  edge_ = Edge::None;
  if (engine_) {
    if (item) {
      engine_->load(item->url());
    } else {
      engine_->unload();
    }
  }
  currentItem_.set(std::move(item));
  // With itemLoaded_ false, time no longer moves, so this stops the observers' timers until the
  // new item is ready.
  timeDidChange();
  updatePlayingActivity();
}

void Player::setRate(float rate) {
  requireMainThread();
  // Setting the same rate again calls no periodic observer and reschedules no timer.
  if (rate == rate_.get()) return;
  rate_.set(rate);
  applyRate();
  // Periodic observers hear of every rate change at once, even before the item is ready, when they
  // get zero.
  callPeriodicObservers();
  timeDidChange();
  updatePlayingActivity();
}

void Player::setVolume(float volume) {
  requireMainThread();
  // A volume of 1.5 becomes 1 and -0.2 becomes 0.
  volume_ = std::clamp(volume, 0.0F, 1.0F);
  applyVolume();
}

void Player::applyVolume() {
  // Example: a player volume of 0.5 under an output volume of 0.8 gives the engine 0.4; runs again
  // whenever the output volume notification arrives.
  if (engine_) engine_->setVolume(volume_ * outputVolume());
}

// Precedence: a pending seek's target, then the edge playback stopped at, then zero before the
// load, and only then the engine's clock, clamped to the item. At the end edge of a 10-second item
// this returns exactly 10 without asking the engine; with a non-numeric duration it falls through
// to the engine.
MediaTime Player::currentTime() const {
  requireMainThread();
  const auto item = currentItem_.get();
  if (!item) return MediaTime::zero();
  if (seek_) return seek_->time;
  if (edge_ == Edge::Start) return MediaTime::zero();
  if (edge_ == Edge::End && item->duration().isNumeric()) return item->duration();
  if (!itemLoaded_) return MediaTime::zero();
  return clampedToItem(engine_->currentTime());
}

void Player::seekToTime(MediaTime time, std::function<void(bool)> completion) {
  requireMainThread();
  // Even a refused seek answers on a later main-queue turn, never inline.
  if (!engine_ || !currentItem_.get() || itemFailed_ || !time.isNumeric()) {
    if (completion) DispatchQueue::main().async([completion = std::move(completion)] { completion(false); });
    return;
  }
  endPendingSeek(false);
  edge_ = Edge::None;
  // The target is clamped now against what may still be an unknown duration, and again in
  // engineDidLoad() once it is known; seeking to -3 s gives 0. Clearing the edge is what lets
  // play() run again after an end.
  seek_ = PendingSeek{clampedToItem(time), std::move(completion)};
  // Before the load the seek stays pending and engineDidLoad() sends it.
  if (itemLoaded_) sendSeekToEngine();
  timeDidChange();
}

Subscription Player::addPeriodicTimeObserverForInterval(MediaTime interval, std::function<void(MediaTime)> block) {
  requireMainThread();
  // Zero, negative and non-numeric intervals give an inactive subscription.
  if (!interval.isNumeric() || interval <= MediaTime::zero()) {
    log("Player: a periodic time observer needs a positive interval");
    return Subscription();
  }
  auto observer = std::make_shared<PeriodicObserver>(PeriodicObserver{interval.seconds(), std::move(block), nullptr});
  periodicObservers_.push_back(observer);
  schedule(observer);
  // Cancelling clears the block first, so a timer that still fires calls nothing, and removes the
  // observer only while the player is alive, since the subscription may outlive it.
  return Subscription([weakSelf = weak_from_this(), observer] {
    observer->block = nullptr;
    if (observer->timer) observer->timer->invalidate();
    if (const auto self = weakSelf.lock()) std::erase(self->periodicObservers_, observer);
  });
}

Subscription Player::addBoundaryTimeObserverForTimes(std::vector<MediaTime> times, std::function<void()> block) {
  requireMainThread();
  // With no numeric time left the observer is kept but never fires.
  std::erase_if(times, [](const MediaTime& time) { return !time.isNumeric(); });
  auto observer = std::make_shared<BoundaryObserver>(BoundaryObserver{std::move(times), std::move(block), nullptr});
  boundaryObservers_.push_back(observer);
  schedule(observer);
  return Subscription([weakSelf = weak_from_this(), observer] {
    observer->block = nullptr;
    if (observer->timer) observer->timer->invalidate();
    if (const auto self = weakSelf.lock()) std::erase(self->boundaryObservers_, observer);
  });
}

Subscription Player::observeValueForKeyPath(std::string_view keyPath, std::function<void(const KeyValueChange&)> observer,
                                            ObserveInitial initial) {
  requireMainThread();
  if (keyPath == "status") {
    return media_detail::observeAsValues(status_, std::move(observer), initial,
                                         [](std::int64_t status) { return Value(status); });
  }
  if (keyPath == "rate") {
    return media_detail::observeAsValues(rate_, std::move(observer), initial, [](double rate) { return Value(rate); });
  }
  constexpr std::string_view itemPrefix = "currentItem.";
  if (!keyPath.starts_with(itemPrefix)) return Subscription();

  // Follows the key on whichever item is current, reporting it afresh for each new item.
  const std::string key(keyPath.substr(itemPrefix.size()));
  // Shared by every copy of follow, so each new item's observation replaces the former one rather
  // than stacking beside it.
  auto itemKeyObservation = std::make_shared<Subscription>();
  const auto follow = [itemKeyObservation, key, observer](const std::shared_ptr<PlayerItem>& item,
                                                           ObserveInitial initial) {
    if (item) {
      *itemKeyObservation = item->observeValueForKey(key, observer, initial);
      return;
    }
    itemKeyObservation->cancel();
    // Without an item, an observer asking for the initial value gets an empty change.
    if (initial == ObserveInitial::Yes) observer(KeyValueChange{});
  };
  follow(currentItem_.get(), initial);
  auto itemObservation = std::make_shared<Subscription>(currentItem_.observe(
      [follow](const PropertyChange<std::shared_ptr<PlayerItem>>& change) { follow(change.newValue, ObserveInitial::Yes); }));
  return Subscription([itemObservation, itemKeyObservation] {
    itemObservation->cancel();
    itemKeyObservation->cancel();
  });
}

std::shared_ptr<const Bitmap> Player::currentVideoFrame() const {
  requireMainThread();
  if (!engine_ || !currentItem_.get()) return nullptr;
  return engine_->currentVideoFrame();
}

// The engine reports only the item loaded last, so currentItem_ is that item here.
void Player::engineDidLoad(MediaTime duration) {
  const auto item = currentItem_.get();
  itemLoaded_ = true;
  if (seek_) {
    // A seek queued before the duration was known is clamped to it: a 30 s target in a 20 s item
    // becomes 20; with an indefinite duration the target stays. A pending seek skips applyRate(),
    // which then waits for the seek to land.
    seek_->time = std::clamp(seek_->time, MediaTime::zero(), duration.isNumeric() ? duration : seek_->time);
    sendSeekToEngine();
  } else {
    applyRate();
  }
  item->becomeReady(duration);
  // Status moves only from unknown, so it stays ready through later items.
  if (status() == PlayerStatus::Unknown) status_.set(static_cast<std::int64_t>(PlayerStatus::ReadyToPlay));
  timeDidChange();
}

// Marking the item failed makes later seeks answer false at once; a pending seek ends unfinished.
void Player::engineDidFail(const Error& error) {
  log("Player: %s failed: %s", currentItem_.get()->url().absoluteString().c_str(),
      error.localizedDescription().c_str());
  itemLoaded_ = false;
  itemFailed_ = true;
  endPendingSeek(false);
  currentItem_.get()->fail(error);
  timeDidChange();
}

void Player::engineDidFinishSeeking() {
  // Ignored unless the pending seek has actually been sent to the engine.
  if (!seek_ || !seek_->sentToEngine) return;
  auto completion = std::move(seek_->completion);
  seek_.reset();
  // applyRate() does nothing while seek_ is set, so the seek is cleared first; the completion runs
  // inline because this handler already runs on a later main-queue turn.
  applyRate();
  if (completion) completion(true);
  callPeriodicObservers();
  timeDidChange();
}

void Player::engineDidReachEnd() {
  const auto item = currentItem_.get();
  // playsBackwards_ tells an end from a start. The engine is paused directly, since the rate
  // becomes 0 on rate_ without going through setRate().
  edge_ = playsBackwards_ ? Edge::Start : Edge::End;
  engine_->pause();
  if (rate_.get() != 0) {
    rate_.set(0);
    callPeriodicObservers();
    updatePlayingActivity();
  }
  timeDidChange();
  // Only the end, not the start, posts the notification, after timeDidChange() has stopped the
  // timers.
  if (edge_ == Edge::End) NotificationCenter::defaultCenter().post(PlayerItem::didPlayToEndTimeNotification, item.get());
}

// Example: at the end edge, rate 1 plays nothing until a seek clears the edge, while rate -1 plays
// backwards from the end and clears it.
void Player::applyRate() {
  if (!itemLoaded_ || seek_) return;
  const double rate = rate_.get();
  if (rate == 0) {
    engine_->pause();
    return;
  }
  if ((edge_ == Edge::End && rate > 0) || (edge_ == Edge::Start && rate < 0)) return;
  edge_ = Edge::None;
  playsBackwards_ = rate < 0;
  engine_->play(rate);
}

void Player::sendSeekToEngine() {
  // Marks the seek so that engineDidFinishSeeking() accepts its landing.
  seek_->sentToEngine = true;
  engine_->seek(seek_->time);
}

void Player::endPendingSeek(bool finished) {
  if (!seek_) return;
  // The completion is moved out before seek_ is reset and runs later, so a completion that starts
  // a new seek cannot meet this one.
  if (auto completion = std::move(seek_->completion)) {
    DispatchQueue::main().async([completion = std::move(completion), finished] { completion(finished); });
  }
  seek_.reset();
}

MediaTime Player::clampedToItem(MediaTime time) const {
  const auto item = currentItem_.get();
  const MediaTime duration = item ? item->duration() : MediaTime::invalid();
  // Without a numeric duration only the lower bound applies.
  if (time < MediaTime::zero()) return MediaTime::zero();
  if (duration.isNumeric() && time > duration) return duration;
  return time;
}

bool Player::isTimeMoving() const {
  const double rate = rate_.get();
  if (!itemLoaded_ || seek_ || rate == 0) return false;
  // Mirrors applyRate(): at an edge with the rate heading past it, the engine is not playing.
  return !((edge_ == Edge::End && rate > 0) || (edge_ == Edge::Start && rate < 0));
}

void Player::timeDidChange() {
  // Copies: an observer may cancel itself or others from its block.
  for (const auto& observer : std::vector(periodicObservers_)) schedule(observer);
  for (const auto& observer : std::vector(boundaryObservers_)) schedule(observer);
}

// The period is the interval divided by the rate's magnitude: a 0.5 s interval gives a timer every
// 0.25 s at rate 2 and every 1 s at rate -0.5. A valid timer with the same period is kept, so the
// frequent reschedules from timeDidChange() do not restart its count.
void Player::schedule(const std::shared_ptr<PeriodicObserver>& observer) {
  if (!isTimeMoving()) {
    if (observer->timer) observer->timer->invalidate();
    observer->timer = nullptr;
    return;
  }
  const TimeInterval period = observer->interval / std::abs(rate_.get());
  if (observer->timer && observer->timer->isValid() && observer->timer->timeInterval() == period) return;
  if (observer->timer) observer->timer->invalidate();
  observer->timer = Timer::scheduledTimer(
      period, Timer::Repeats::Yes,
      [weakSelf = weak_from_this(), weakObserver = std::weak_ptr(observer)](Timer&) {
        const auto self = weakSelf.lock();
        const auto observer = weakObserver.lock();
        if (self && observer && observer->block) observer->block(self->currentTime());
      });
}

void Player::schedule(const std::shared_ptr<BoundaryObserver>& observer, TimeInterval shortestWait) {
  if (observer->timer) observer->timer->invalidate();
  observer->timer = nullptr;
  if (!isTimeMoving()) return;
  const double rate = rate_.get();
  // Found afresh from the current time on each call; a boundary equal to now is not ahead, so one
  // just fired is not fired again at once.
  const MediaTime now = currentTime();
  // The nearest boundary ahead in the direction of play.
  std::optional<MediaTime> next;
  for (const MediaTime& time : observer->times) {
    const bool ahead = rate > 0 ? time > now : time < now;
    if (ahead && (!next || (rate > 0 ? time < *next : time > *next))) next = time;
  }
  if (!next) return;
  // Example: times {5, 15}, now 8 and rate 2 give 15 and a wait of 3.5 s; at rate -1 they give 5
  // and a wait of 3 s.
  const TimeInterval wait = std::max(std::abs(next->seconds() - now.seconds()) / std::abs(rate), shortestWait);
  observer->timer = Timer::scheduledTimer(
      wait, Timer::Repeats::No,
      [weakSelf = weak_from_this(), weakObserver = std::weak_ptr(observer), boundary = *next, rate](Timer&) {
        const auto self = weakSelf.lock();
        const auto observer = weakObserver.lock();
        if (!self || !observer || !observer->block) return;
        const MediaTime now = self->currentTime();
        if (rate > 0 ? now < boundary : now > boundary) {
          // The engine's clock lags the timer's: wait for the rest.
          self->schedule(observer, shortestBoundaryWait);
          return;
        }
        // A copy, because a block that cancels its own observer would otherwise destroy the
        // function while it runs; unless cancelled, the observer then waits for its next boundary.
        const auto block = observer->block;
        block();
        if (observer->block) self->schedule(observer);
      });
}

void Player::callPeriodicObservers() {
  // Iterates a copy, since a block may cancel observers.
  for (const auto& observer : std::vector(periodicObservers_)) {
    if (observer->block) observer->block(currentTime());
  }
}

// Counts as playing with an item and a nonzero rate, even before the item is ready.
void Player::updatePlayingActivity() { media_detail::setPlaying(this, currentItem_.get() && rate_.get() != 0); }

}  // namespace platform
