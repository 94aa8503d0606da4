#pragma once

// Private to platform/media: the app as an MPRIS player on the session bus, so that the
// desktop's media controls show what plays and send play, pause, stop, next and previous.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Value.h"

typedef struct _GMainContext GMainContext;

namespace platform::media_detail {

// Owns the name "org.mpris.MediaPlayer2.vexmo" from a thread of its own, which answers the
// bus; its commands go to RemoteControl on the main queue. The properties follow the
// now-playing dictionary (Metadata with the artwork as a PNG in the app's tmp folder, Rate,
// Position) and whether a player of the process plays (PlaybackStatus). Without a session
// bus it does nothing. One per process, never destroyed; publish() and setPlaying() may be
// called from the main thread before or after start().
class MprisService {
 public:
  static constexpr const char* busName = "org.mpris.MediaPlayer2.vexmo";
  static constexpr const char* objectPath = "/org/mpris/MediaPlayer2";

  [[nodiscard]] static MprisService& sharedInstance();

  // Connects to the session bus, the first time only.
  void start();
  void publish(const std::optional<Dictionary>& nowPlayingInfo);
  void setPlaying(bool playing);

  MprisService(const MprisService&) = delete;
  MprisService& operator=(const MprisService&) = delete;

 private:
  class BusThread;

  MprisService();
  ~MprisService();
  // Has the bus thread bring its properties up to date, once for any number of changes.
  void scheduleUpdate();

  // What the main thread hands to the bus thread.
  struct Shared {
    std::mutex mutex;
    std::optional<Dictionary> nowPlayingInfo;
    bool playing = false;
    GMainContext* busContext = nullptr;  // once connected
    BusThread* busThread = nullptr;
    bool updateScheduled = false;
  };
  Shared shared_;
  // Made by start() on the main thread; from then on used by the bus thread alone.
  std::unique_ptr<BusThread> busThread_;
};

}  // namespace platform::media_detail
