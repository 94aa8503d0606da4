// The engine of the tests: plays nothing, and moves its position with platform::clock.

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "platform/base/Clock.h"
#include "platform/media/AudioMetadata.h"
#include "platform/media/PlaybackEngine.h"
#include "platform/media/PlaybackEngines.h"
#include "platform/media/PlayerItem.h"
#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"

namespace platform {
namespace {

using media_detail::playerItemError;

// The timescale of every time this engine reports.
constexpr std::int32_t nanosecondsPerSecond = 1'000'000'000;

struct SimulatedSettings {
  std::map<std::string, TimeInterval> declaredDurations;
  bool enginesFail = false;
};

SimulatedSettings& simulatedSettings() {
  // Created once and never freed, shared by every simulated engine and by the test setters below.
  static auto* instance = new SimulatedSettings;
  return *instance;
}

// What loading the file at `path` gives: its duration in seconds, or the error GStreamer
// would fail it with.
std::variant<TimeInterval, Error> probe(const std::string& path) {
  // A declared duration wins over the file system, so a test may name a path with no file behind
  // it.
  const auto& declared = simulatedSettings().declaredDurations;
  if (const auto found = declared.find(path); found != declared.end()) return found->second;
  struct stat status {};
  // A missing, unreadable or non-regular path is reported as not found.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    return playerItemError(static_cast<std::int64_t>(PlayerItem::ErrorCode::ResourceNotFound),
                           "No file to play at " + path);
  }
  const auto metadata = readAudioMetadata(path);
  // Metadata without a duration counts as an unsupported format.
  if (!metadata || !metadata->duration) {
    return playerItemError(static_cast<std::int64_t>(PlayerItem::ErrorCode::UnsupportedFormat),
                           "Not a media file: " + path);
  }
  return *metadata->duration;
}

class SimulatedPlaybackEngine final : public media_detail::PlaybackEngine {
 public:
  explicit SimulatedPlaybackEngine(media_detail::PlaybackEngineClient& client) : client_(client) {}
  // Stops the end timer so it cannot fire into a destroyed engine.
  ~SimulatedPlaybackEngine() override { stopEndTimer(); }

  void load(const URL& url) override {
    // Unloading first bumps the generation, so results and timers of the previous item are
    // dropped; the task posted here carries the new one.
    unload();
    post([this, path = url.path()] {
      auto result = probe(path);
      if (const auto* error = std::get_if<Error>(&result)) {
        client_.engineDidFail(*error);
        return;
      }
      duration_ = std::get<TimeInterval>(result);
      client_.engineDidLoad(MediaTime::fromSeconds(*duration_, nanosecondsPerSecond));
    });
  }

  void unload() override {
    // Any task or end timer made before this call sees a different generation and does nothing.
    ++generation_;
    stopEndTimer();
    duration_.reset();
    anchorPosition_ = 0;
    rate_ = 0;
  }

  void play(double rate) override {
    // From the edge it reached last, which is where the position stands.
    anchor();
    // Set after anchoring, so the time already played is counted at the old rate.
    rate_ = rate;
    scheduleEnd();
  }

  void pause() override {
    anchor();
    rate_ = 0;
    stopEndTimer();
  }

  void seek(MediaTime time) override {
    // Clamped into the item; before a duration is known every seek lands at 0.
    anchorPosition_ = std::clamp(time.seconds(), 0.0, duration_.value_or(0));
    anchorTime_ = clock::monotonicNow();
    scheduleEnd();
    // With several seeks queued, only the last one reports that seeking finished: seek 1's task
    // sees a count of 2 and stays silent.
    const auto seek = ++seekCount_;
    post([this, seek] {
      if (seek == seekCount_) client_.engineDidFinishSeeking();
    });
  }

  MediaTime currentTime() override { return MediaTime::fromSeconds(position(), nanosecondsPerSecond); }

  void setVolume(float) override {}

  std::shared_ptr<const Bitmap> currentVideoFrame() const override { return nullptr; }

 private:
  // Runs `task` on a later turn of the main queue, unless the item has changed by then or
  // the engine is gone.
  template <class Task>
  void post(Task task) {
    // The weak pointer fails once the engine is destroyed, so `this` is used only while it is
    // alive.
    DispatchQueue::main().async([alive = std::weak_ptr(alive_), generation = generation_, this, task] {
      if (alive.lock() && generation == generation_) task();
    });
  }

  [[nodiscard]] double position() const {
    // Position is anchor plus rate times elapsed time: anchored at 2 with rate 1.5, four seconds
    // later it is 8, clamped to 5 for a 5-second item.
    const double moved = rate_ * (clock::monotonicNow() - anchorTime_);
    return std::clamp(anchorPosition_ + moved, 0.0, duration_.value_or(0));
  }

  // Restarts the reckoning from where the position stands now.
  void anchor() {
    anchorPosition_ = position();
    anchorTime_ = clock::monotonicNow();
  }

  void scheduleEnd() {
    stopEndTimer();
    if (rate_ == 0 || !duration_) return;
    // Playing forward ends at the duration, playing backwards at zero.
    const double edge = rate_ > 0 ? *duration_ : 0;
    // At rate 2 from 4 in a 10-second item the wait is (10 - 4) / 2 = 3; backwards at rate -1 from
    // 4 it is (0 - 4) / -1 = 4; already at the edge it is 0.
    const TimeInterval wait = std::max((edge - position()) / rate_, 0.0);
    endTimer_ = Timer::scheduledTimer(wait, Timer::Repeats::No,
                                      [alive = std::weak_ptr(alive_), generation = generation_, this](Timer&) {
                                        if (!alive.lock() || generation != generation_) return;
                                        // Freezes the position at the edge before telling the
                                        // client.
                                        anchor();
                                        client_.engineDidReachEnd();
                                      });
  }

  void stopEndTimer() {
    if (endTimer_) endTimer_->invalidate();
    // Dropped after invalidation so the next schedule starts with no timer.
    endTimer_ = nullptr;
  }

  media_detail::PlaybackEngineClient& client_;
  // Lets tasks posted to the main queue find out whether the engine is still there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::uint64_t generation_ = 0;  // one per load
  // Counts seeks so that only the newest one reports finishing.
  std::uint64_t seekCount_ = 0;
  std::optional<TimeInterval> duration_;  // once loaded
  double anchorPosition_ = 0;
  // Monotonic clock time at which anchorPosition_ held.
  TimeInterval anchorTime_ = 0;
  // Zero while paused; negative plays backwards.
  double rate_ = 0;
  std::shared_ptr<Timer> endTimer_;
};

}  // namespace

namespace playback {

void declareSimulatedDuration(const std::string& path, TimeInterval seconds) {
  requireMainThread();
  // A later declaration for the same path replaces the earlier one.
  simulatedSettings().declaredDurations[path] = seconds;
}

void setSimulatedEngineFails(bool fails) {
  requireMainThread();
  // Applies only to engines made afterwards.
  simulatedSettings().enginesFail = fails;
}

}  // namespace playback

namespace media_detail {

std::unique_ptr<PlaybackEngine> makeSimulatedEngine(PlaybackEngineClient& client, Error& error) {
  if (simulatedSettings().enginesFail) {
    error = playerItemError(static_cast<std::int64_t>(PlayerItem::ErrorCode::PlaybackFailed),
                            "The simulated engine was told to fail");
    // On failure the error is filled in and no engine is made; on success `error` is left
    // untouched.
    return nullptr;
  }
  return std::make_unique<SimulatedPlaybackEngine>(client);
}

}  // namespace media_detail
}  // namespace platform
