#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/URL.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/View.h"

namespace platform {
class Button;
class Player;
class PlayerLayer;
class Timer;
}  // namespace platform

namespace platform::kits {

class VideoPlayer;

// What the player plays: a stream (a file URL here) and an optional title.
struct VideoPlayerTrack {
  URL streamURL;
  std::optional<std::string> title;
};

enum class VideoPlayerState : std::int64_t { Unknown = 0, ContentLoading = 1, Playing = 2, Paused = 3, Error = 4 };

enum class VideoPlayerControlEvent { Done, Next, Previous, Rewind, PlayPause, FullScreen, VideoQuality };

// Told of real changes of the player's state, of the person's use of the controls and of the
// end of the video; every method defaults to doing nothing.
class VideoPlayerDelegate {
 public:
  virtual ~VideoPlayerDelegate() = default;
  virtual void didChangeStateFrom(VideoPlayer& /*player*/, VideoPlayerState /*formerState*/) {}
  virtual void didReceiveControlEvent(VideoPlayer& /*player*/, VideoPlayerControlEvent /*event*/) {}
  virtual void didPlayToEnd(VideoPlayer& /*player*/) {}
};

// The player's view: the video in a player layer, a top control overlay (done, rewind, next,
// video quality) and a bottom one (play/pause, scrubber, full screen). A tap on the video
// (not on a shown overlay) goes to its player's tapVideo(). Made by its player.
class VideoPlayerView : public View {
 public:
  static constexpr double overlayHeight = 44;

  explicit VideoPlayerView(MakeKey key, Rect frame = {});

  [[nodiscard]] const std::shared_ptr<PlayerLayer>& playerLayer() const { return playerLayer_; }
  [[nodiscard]] const std::shared_ptr<View>& topControlsView() const { return topControlsView_; }
  [[nodiscard]] const std::shared_ptr<View>& bottomControlsView() const { return bottomControlsView_; }
  [[nodiscard]] const std::shared_ptr<View>& scrubber() const { return scrubber_; }
  [[nodiscard]] const std::shared_ptr<Button>& doneButton() const { return doneButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& rewindButton() const { return rewindButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& nextButton() const { return nextButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& videoQualityButton() const { return videoQualityButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& playPauseButton() const { return playPauseButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& fullScreenButton() const { return fullScreenButton_; }

  // Keeps the overlays across the top and the bottom edge, the controls in their right half
  // as far from the right edge as they were.
  void layoutSubviews() override;

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& /*touch*/) override {}
  void touchesCancelled(const Touch& /*touch*/) override {}
  void touchesEnded(const Touch& touch) override;

 private:
  friend class VideoPlayer;  // builds the controls once the view is shared

  void buildControls();
  // Whether `point` (in window coordinates) falls on an overlay that shows.
  [[nodiscard]] bool isOnShownOverlay(Point point) const;

  std::shared_ptr<PlayerLayer> playerLayer_;
  std::shared_ptr<View> topControlsView_;
  std::shared_ptr<View> bottomControlsView_;
  std::shared_ptr<View> scrubber_;
  std::shared_ptr<Button> doneButton_;
  std::shared_ptr<Button> rewindButton_;
  std::shared_ptr<Button> nextButton_;
  std::shared_ptr<Button> videoQualityButton_;
  std::shared_ptr<Button> playPauseButton_;
  std::shared_ptr<Button> fullScreenButton_;
  std::function<void()> videoTapped_;
  Point touchStart_;
};

// A video player with its own view and control overlays that hide by themselves after an
// interval of no touches. It plays through a platform Player, which it owns: dropping the
// video player silences the video. The delegate is weak. Made with make(); main thread only.
class VideoPlayer : public std::enable_shared_from_this<VideoPlayer> {
 public:
  [[nodiscard]] static std::shared_ptr<VideoPlayer> make();
  ~VideoPlayer();
  VideoPlayer(const VideoPlayer&) = delete;
  VideoPlayer& operator=(const VideoPlayer&) = delete;

  [[nodiscard]] const std::shared_ptr<VideoPlayerView>& view() const { return view_; }
  [[nodiscard]] const std::shared_ptr<Player>& avPlayer() const { return avPlayer_; }
  [[nodiscard]] std::weak_ptr<VideoPlayerDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<VideoPlayerDelegate> delegate);
  [[nodiscard]] VideoPlayerState state() const { return state_; }
  [[nodiscard]] const std::optional<VideoPlayerTrack>& track() const { return track_; }

  // Loads the track's stream in place of anything loaded before, and plays it.
  void loadVideoWithTrack(VideoPlayerTrack track);

  // Seconds without a touch after which the controls hide; 0 keeps them shown.
  [[nodiscard]] double controlsAutoHideInterval() const { return autoHideInterval_; }
  void setControlsAutoHideInterval(double seconds);
  [[nodiscard]] bool areControlsVisible() const { return controlsVisible_; }
  // Shows the controls and hides them again `seconds` from now.
  void restartControlHideCountdown(double seconds);
  // A tap on the video: shows hidden controls (counting down again), hides shown ones.
  void tapVideo();

 private:
  struct Key {};

 public:
  explicit VideoPlayer(Key key);

 private:
  void setUp();
  void setState(VideoPlayerState state);
  void setControlsVisible(bool visible);
  void controlTapped(VideoPlayerControlEvent event);
  void playerDidChange();

  std::shared_ptr<VideoPlayerView> view_;
  std::shared_ptr<Player> avPlayer_;
  std::weak_ptr<VideoPlayerDelegate> delegate_;
  VideoPlayerState state_ = VideoPlayerState::Unknown;
  std::optional<VideoPlayerTrack> track_;
  double autoHideInterval_ = 0;
  bool controlsVisible_ = true;
  std::shared_ptr<Timer> hideTimer_;
  Subscription statusObservation_;
  Subscription rateObservation_;
  Subscription endObservation_;
};

}  // namespace platform::kits
