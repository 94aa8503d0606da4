#pragma once

#include <optional>

#include "platform/base/Value.h"
#include "platform/ui/Image.h"

namespace platform {

// What the app says it is playing, for the desktop's media controls: the dictionary set
// last, published on the session bus as the MPRIS player "org.mpris.MediaPlayer2.vexmo"
// where a session bus exists. Numbers may be given as integers or reals. One per process;
// main thread only.
class NowPlayingInfoCenter {
 public:
  // The keys the desktop's controls read.
  static constexpr const char* mediaItemPropertyTitle = "MediaItemPropertyTitle";                // string
  static constexpr const char* mediaItemPropertyArtist = "MediaItemPropertyArtist";              // string
  static constexpr const char* mediaItemPropertyPlaybackDuration = "MediaItemPropertyPlaybackDuration";  // seconds
  static constexpr const char* mediaItemPropertyArtwork = "MediaItemPropertyArtwork";            // see artworkWithImage()
  static constexpr const char* nowPlayingInfoPropertyPlaybackRate = "NowPlayingInfoPropertyPlaybackRate";
  static constexpr const char* nowPlayingInfoPropertyElapsedPlaybackTime = "NowPlayingInfoPropertyElapsedPlaybackTime";

  [[nodiscard]] static NowPlayingInfoCenter& defaultCenter();

  [[nodiscard]] const std::optional<Dictionary>& nowPlayingInfo() const { return nowPlayingInfo_; }
  // Replaces the whole dictionary; none says nothing is playing.
  void setNowPlayingInfo(std::optional<Dictionary> info);

  // The artwork value for `image`: the picture's PNG bytes. None when its file cannot be
  // read.
  [[nodiscard]] static std::optional<Value> artworkWithImage(const Image& image);

  NowPlayingInfoCenter(const NowPlayingInfoCenter&) = delete;
  NowPlayingInfoCenter& operator=(const NowPlayingInfoCenter&) = delete;

 private:
  NowPlayingInfoCenter() = default;

  std::optional<Dictionary> nowPlayingInfo_;
};

}  // namespace platform
