/*
 * Wraps a platform Player in a full-screen view with two control overlays, turning the player's
 * status, rate and end-of-item signals into one VideoPlayerState that the delegate hears of.
 * make() builds the object, then setUp() builds the view's controls and wires every button,
 * observation and notification to the player through weak pointers, so a callback that fires after
 * the player is gone does nothing. State changes all pass through setState, which retitles the
 * play/pause button. Control visibility is kept by controlsVisible_ and one hide timer at most,
 * restarted by control taps and video taps.
 */
#include "platform/kits/VideoPlayer.h"

#include <cmath>

#include "platform/media/Player.h"
#include "platform/media/PlayerItem.h"
#include "platform/media/PlayerLayer.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Touch.h"

namespace platform::kits {
namespace {

// Controls are square and centred in the 44-point overlay: (44 - 30) / 2 gives a top of 7.
constexpr double buttonSize = 30;
// How far a finger may move and still tap the video.
constexpr double tapSlop = 10;
constexpr Color overlayColour{0, 0, 0, 0.5};

// Only the Normal state gets a title and a white title colour.
std::shared_ptr<Button> makeControlButton(const char* title, Rect frame) {
  auto button = make<Button>(frame);
  button->setTitle(title, ControlState::Normal);
  button->setTitleColor(Color::white(), ControlState::Normal);
  return button;
}

}  // namespace

VideoPlayerView::VideoPlayerView(MakeKey key, Rect frame) : View(key, frame) {}

// Frames come from the bounds at call time. With a width of 320 the top right controls sit at 200,
// 240 and 280, and the scrubber spans 46 to 236, short of full screen at 280. It must run once,
// before layoutSubviews has anything to lay out.
void VideoPlayerView::buildControls() {
  setBackgroundColor(Color::black());
  playerLayer_ = make<PlayerLayer>();
  layer()->addSublayer(playerLayer_);

  const double width = bounds().width();
  topControlsView_ = make<View>(Rect::make(0, 0, width, overlayHeight));
  bottomControlsView_ = make<View>(Rect::make(0, bounds().height() - overlayHeight, width, overlayHeight));
  for (const auto& overlay : {topControlsView_, bottomControlsView_}) {
    overlay->setBackgroundColor(overlayColour);
    addSubview(overlay);
  }
  const double top = (overlayHeight - buttonSize) / 2;
  doneButton_ = makeControlButton("Done", Rect::make(8, top, 60, buttonSize));
  rewindButton_ = makeControlButton("\u25C0\u25C0", Rect::make(width - 120, top, buttonSize, buttonSize));
  nextButton_ = makeControlButton("\u25B6|", Rect::make(width - 80, top, buttonSize, buttonSize));
  videoQualityButton_ = makeControlButton("HD", Rect::make(width - 40, top, buttonSize, buttonSize));
  for (const auto& button : {doneButton_, rewindButton_, nextButton_, videoQualityButton_}) {
    topControlsView_->addSubview(button);
  }
  playPauseButton_ = makeControlButton("||", Rect::make(8, top, buttonSize, buttonSize));
  scrubber_ = make<View>(Rect::make(46, top, width - 130, buttonSize));
  fullScreenButton_ = makeControlButton("[ ]", Rect::make(width - 40, top, buttonSize, buttonSize));
  // The list is spelled out because a braced list of a Button and a View pointer deduces no single
  // element type.
  for (const auto& control : std::initializer_list<std::shared_ptr<View>>{playPauseButton_, scrubber_,
                                                                          fullScreenButton_}) {
    bottomControlsView_->addSubview(control);
  }
}

void VideoPlayerView::layoutSubviews() {
  // Before buildControls there are no overlays to place.
  if (!topControlsView_) return;
  const Rect area = bounds();
  // The top overlay's width, read before it is resized, is the only record of the former width.
  const double formerWidth = topControlsView_->bounds().width();
  topControlsView_->setFrame(Rect::make(0, 0, area.width(), overlayHeight));
  bottomControlsView_->setFrame(Rect::make(0, area.height() - overlayHeight, area.width(), overlayHeight));
  // The controls in an overlay's right half stay as far from its right edge as they were.
  const double widthChange = area.width() - formerWidth;
  if (widthChange == 0) return;
  for (const auto& overlay : {topControlsView_, bottomControlsView_}) {
    for (const auto& control : overlay->subviews()) {
      Rect frame = control->frame();
      // A control whose centre is at or left of the former middle keeps its place. From 320 to 480
      // wide, rewind (centre 215) moves by 160 to 360, while done (centre 38) stays.
      if (frame.origin.x + frame.width() / 2 <= formerWidth / 2) continue;
      frame.origin.x += widthChange;
      control->setFrame(frame);
    }
  }
}

bool VideoPlayerView::isOnShownOverlay(Point point) const {
  for (const auto& overlay : {topControlsView_, bottomControlsView_}) {
    if (!overlay || overlay->isHidden()) continue;
    // The point is in window coordinates, as touches record it, so it is converted into each
    // overlay's own before the test.
    if (overlay->pointInside(overlay->convertPointFromView(point, nullptr))) return true;
  }
  return false;
}

void VideoPlayerView::touchesBegan(const Touch& touch) { touchStart_ = touch.locationInWindow; }

void VideoPlayerView::touchesEnded(const Touch& touch) {
  const Point end = touch.locationInWindow;
  // A finger that moved more than tapSlop between down and up was dragging, not tapping.
  if (std::hypot(end.x - touchStart_.x, end.y - touchStart_.y) > tapSlop) return;
  // A touch on a shown overlay belongs to its controls, and with no callback set a tap does
  // nothing.
  if (isOnShownOverlay(end) || !videoTapped_) return;
  videoTapped_();
}

// setUp runs only once the shared_ptr exists, because weak_from_this() is empty inside the
// constructor.
std::shared_ptr<VideoPlayer> VideoPlayer::make() {
  auto player = std::make_shared<VideoPlayer>(Key{});
  player->setUp();
  return player;
}

// Key is private, so only make() can supply one, while make_shared can still reach the public
// constructor.
VideoPlayer::VideoPlayer(Key /*key*/) { requireMainThread(); }

VideoPlayer::~VideoPlayer() {
  if (hideTimer_) hideTimer_->invalidate();
}

void VideoPlayer::setUp() {
  view_ = platform::make<VideoPlayerView>(Screen::mainScreen().bounds());
  view_->buildControls();
  avPlayer_ = platform::make<Player>();
  view_->playerLayer()->setPlayer(avPlayer_);
  // Capturing a weak pointer keeps the view, which the player owns, from owning the player back.
  view_->videoTapped_ = [weakSelf = weak_from_this()] {
    if (const auto self = weakSelf.lock()) self->tapVideo();
  };

  // `this` is used only to take weak_from_this() while connecting; each button action holds the
  // weak pointer alone.
  const auto connect = [this](const std::shared_ptr<Button>& button, VideoPlayerControlEvent event) {
    button->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this(), event] {
      if (const auto self = weakSelf.lock()) self->controlTapped(event);
    });
  };
  connect(view_->doneButton(), VideoPlayerControlEvent::Done);
  connect(view_->rewindButton(), VideoPlayerControlEvent::Rewind);
  connect(view_->nextButton(), VideoPlayerControlEvent::Next);
  connect(view_->videoQualityButton(), VideoPlayerControlEvent::VideoQuality);
  connect(view_->playPauseButton(), VideoPlayerControlEvent::PlayPause);
  connect(view_->fullScreenButton(), VideoPlayerControlEvent::FullScreen);

  const auto changed = [weakSelf = weak_from_this()](const KeyValueChange&) {
    if (const auto self = weakSelf.lock()) self->playerDidChange();
  };
  // Status and rate changes both end in playerDidChange, which works out the state afresh from the
  // player.
  statusObservation_ = avPlayer_->observeValueForKeyPath("currentItem.status", changed);
  rateObservation_ = avPlayer_->observeValueForKeyPath("rate", changed);
  endObservation_ = NotificationCenter::defaultCenter().addObserver(
      PlayerItem::didPlayToEndTimeNotification, nullptr, [weakSelf = weak_from_this()](const Notification& note) {
        const auto self = weakSelf.lock();
        // The observer listens to every object, so only the end of the current item counts.
        if (!self || !self->avPlayer_->currentItem() || note.object != self->avPlayer_->currentItem().get()) return;
        self->setState(VideoPlayerState::Paused);
        if (const auto delegate = self->delegate_.lock()) delegate->didPlayToEnd(*self);
      });
}

void VideoPlayer::setDelegate(std::weak_ptr<VideoPlayerDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

void VideoPlayer::loadVideoWithTrack(VideoPlayerTrack track) {
  requireMainThread();
  track_ = std::move(track);
  // The callback runs right away as well, in case the new item is already ready or has already
  // failed.
  setState(VideoPlayerState::ContentLoading);
  avPlayer_->replaceCurrentItemWithPlayerItem(PlayerItem::make(track_->streamURL));
  avPlayer_->play();
  playerDidChange();
}

void VideoPlayer::playerDidChange() {
  const auto item = avPlayer_->currentItem();
  if (!item) return;
  // A failure of either the item or the player is an error, whatever the rate.
  if (item->status() == PlayerItemStatus::Failed || avPlayer_->status() == PlayerStatus::Failed) {
    setState(VideoPlayerState::Error);
    return;
  }
  // While the item is still loading, the state stays as it was, ContentLoading after a load.
  if (item->status() != PlayerItemStatus::ReadyToPlay) return;
  setState(avPlayer_->rate() != 0 ? VideoPlayerState::Playing : VideoPlayerState::Paused);
}

void VideoPlayer::setState(VideoPlayerState state) {
  // Repeating the current state is a no-op, so the button and the delegate see only real changes.
  if (state == state_) return;
  const VideoPlayerState former = state_;
  state_ = state;
  view_->playPauseButton()->setTitle(state == VideoPlayerState::Playing ? "||" : "\u25B6", ControlState::Normal);
  if (const auto delegate = delegate_.lock()) delegate->didChangeStateFrom(*this, former);
}

void VideoPlayer::controlTapped(VideoPlayerControlEvent event) {
  // Any control tap counts as a touch and gives the controls a fresh interval.
  if (autoHideInterval_ > 0) restartControlHideCountdown(autoHideInterval_);
  if (event == VideoPlayerControlEvent::PlayPause) {
    // Only the player is toggled here; the rate observation then moves the state.
    if (avPlayer_->rate() != 0) {
      avPlayer_->pause();
    } else {
      avPlayer_->play();
    }
  }
  // Events other than play/pause and rewind reach only the delegate.
  if (event == VideoPlayerControlEvent::Rewind) avPlayer_->seekToTime(MediaTime::zero());
  if (const auto delegate = delegate_.lock()) delegate->didReceiveControlEvent(*this, event);
}

void VideoPlayer::setControlsAutoHideInterval(double seconds) {
  requireMainThread();
  autoHideInterval_ = seconds;
  // A positive interval shows the controls and starts counting; zero or less cancels the
  // countdown, leaving the controls as they are.
  if (seconds > 0) {
    restartControlHideCountdown(seconds);
  } else if (hideTimer_) {
    hideTimer_->invalidate();
  }
}

void VideoPlayer::restartControlHideCountdown(double seconds) {
  requireMainThread();
  setControlsVisible(true);
  // Cancelling the previous timer keeps a single countdown running.
  if (hideTimer_) hideTimer_->invalidate();
  hideTimer_ = Timer::scheduledTimer(seconds, Timer::Repeats::No, [weakSelf = weak_from_this()](Timer&) {
    if (const auto self = weakSelf.lock()) self->setControlsVisible(false);
  });
}

void VideoPlayer::tapVideo() {
  requireMainThread();
  // Hiding also cancels the countdown, so a stale timer cannot fire after the controls are shown
  // again by other means.
  if (controlsVisible_) {
    if (hideTimer_) hideTimer_->invalidate();
    setControlsVisible(false);
    return;
  }
  if (autoHideInterval_ > 0) {
    restartControlHideCountdown(autoHideInterval_);
  } else {
    setControlsVisible(true);
  }
}

void VideoPlayer::setControlsVisible(bool visible) {
  // Both overlays are hidden or shown together, and isOnShownOverlay reads this to decide whether
  // a tap reaches the video.
  controlsVisible_ = visible;
  view_->topControlsView()->setHidden(!visible);
  view_->bottomControlsView()->setHidden(!visible);
}

}  // namespace platform::kits
