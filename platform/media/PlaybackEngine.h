#pragma once

// Private to platform/media: what a Player asks of the engine that decodes and plays its
// items, and what the engine tells it back. The rules (item and player status, rates before
// an item is ready, ends, seeks, time observers) live once in Player; an engine only loads,
// plays at a rate, pauses, seeks and reports.

#include <memory>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/URL.h"
#include "platform/media/Bitmap.h"
#include "platform/media/MediaTime.h"

namespace platform::media_detail {

// Told of the item loaded last, on the main thread, never inline from an engine call; an
// engine says nothing of an item it has since unloaded, nor anything once it is destroyed.
class PlaybackEngineClient {
 public:
  // The item can play: its duration is known (indefinite when the media does not say).
  virtual void engineDidLoad(MediaTime duration) = 0;
  // The item cannot play, or stopped on an error; only the first error is told.
  virtual void engineDidFail(const Error& error) = 0;
  // The latest seek has landed (an earlier one overtaken by it is not told).
  virtual void engineDidFinishSeeking() = 0;
  // Playback reached the end the rate was heading for: the item's end, or its start when
  // playing backwards.
  virtual void engineDidReachEnd() = 0;

 protected:
  ~PlaybackEngineClient() = default;
};

// One engine per player, on the main thread. The player calls play(), pause() and seek()
// only between engineDidLoad() and the next load() or unload().
class PlaybackEngine {
 public:
  virtual ~PlaybackEngine() = default;

  // Starts loading the item at `url`, paused at its start; the former item stops at once.
  virtual void load(const URL& url) = 0;
  // Stops and forgets the item.
  virtual void unload() = 0;
  // Plays from where playback stands at `rate` (never 0): backwards for a negative rate,
  // from the edge it last reached when it has reached one.
  virtual void play(double rate) = 0;
  virtual void pause() = 0;
  // Moves to `time` (within the item), keeping the rate and whether it plays.
  virtual void seek(MediaTime time) = 0;
  // Where playback stands now.
  [[nodiscard]] virtual MediaTime currentTime() = 0;
  // 0 is silent, 1 the item's own level.
  virtual void setVolume(float volume) = 0;
  // The video frame shown last; null for an item without video. An engine that decodes on
  // another thread wakes the main run loop for each new frame, so that a display redraws.
  [[nodiscard]] virtual std::shared_ptr<const Bitmap> currentVideoFrame() const = 0;
};

// The engine that PlaybackEngines.h chose; none, with `error` set, when it cannot run here.
[[nodiscard]] std::unique_ptr<PlaybackEngine> makePlaybackEngine(PlaybackEngineClient& client, Error& error);

[[nodiscard]] std::unique_ptr<PlaybackEngine> makeGStreamerEngine(PlaybackEngineClient& client, Error& error);
[[nodiscard]] std::unique_ptr<PlaybackEngine> makeSimulatedEngine(PlaybackEngineClient& client, Error& error);

// The errors items fail with (PlayerItem::errorDomain), the engine's own words in the
// description.
[[nodiscard]] Error playerItemError(std::int64_t code, const std::string& description);

}  // namespace platform::media_detail
