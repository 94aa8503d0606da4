/*
 * Runs one video in a full-screen player with a speed box added to its controls. viewDidLoad()
 * makes the player, reshapes its stock controls, builds the speed box and pins the player's view
 * to the screen; playURL() and setPlaybackSpeed() touch view() first so that this has happened.
 * Every speed change, from a tap, a new file or playback starting, goes through
 * setPlaybackSpeed(), which keeps currentPlaybackSpeed_, the player's rate and the label in step.
 * The buttons hold the controller only weakly.
 */
#include "media/KLVideoPlayerViewController.h"

#include <numbers>

#include "media/KLSpeedControls.h"
#include "platform/media/Player.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

using platform::LayoutAttribute;
using platform::LayoutConstraint;
using platform::LayoutRelation;

// Speeds step by 0.1 between these, from the stored speed.
constexpr double highestSpeedToStepUpFrom = 1.99;
// The 0.01 margins absorb floating-point drift: ten taps up from 1.0 land a hair off 2.0, above
// 1.99, so the box stops at 2.00x rather than stepping on; five taps down likewise stop at 0.50x.
constexpr double lowestSpeedToStepDownFrom = 0.51;
constexpr double speedStep = 0.1;

}  // namespace

void KLVideoPlayerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  player_ = platform::kits::VideoPlayer::make();
  // The player reports state changes and control taps back here; the cast turns the shared pointer
  // back into this class's type.
  player_->setDelegate(std::static_pointer_cast<KLVideoPlayerViewController>(shared_from_this()));
  const auto& playerView = player_->view();
  playerView->setFrame(view()->bounds());
  player_->setControlsAutoHideInterval(controlsVisibleInterval);

  // A zero width keeps the scrubber's place and height but collapses it; the rewind button then
  // moves 30 points left.
  playerView->scrubber()->setFrame(platform::Rect::make(playerView->scrubber()->frame().origin.x,
                                                        playerView->scrubber()->frame().origin.y, 0,
                                                        playerView->scrubber()->frame().height()));
  platform::Rect rewind = playerView->rewindButton()->frame();
  rewind.origin.x -= 30;
  playerView->rewindButton()->setFrame(rewind);

  // A previous button like the next one, to its left, turned to point the other way.
  const auto& next = playerView->nextButton();
  // The copy sits 30 points left of next, with its title, title colour and image; a half-turn
  // rotation makes its arrow point back.
  platform::Rect previousFrame = next->frame();
  previousFrame.origin.x -= 30;
  previousButton_ = platform::make<platform::Button>(previousFrame);
  previousButton_->setTitle(next->titleForState(platform::ControlState::Normal), platform::ControlState::Normal);
  previousButton_->setTransform(platform::AffineTransform::makeRotation(std::numbers::pi));
  previousButton_->setTitleColor(next->titleColorForState(platform::ControlState::Normal),
                                 platform::ControlState::Normal);
  previousButton_->setImage(next->imageForState(platform::ControlState::Normal), platform::ControlState::Normal);
  // Weak capture: the button lives in the controller's view tree, so a strong one would keep the
  // controller alive.
  previousButton_->addAction(platform::ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    if (const auto self = std::static_pointer_cast<KLVideoPlayerViewController>(weakSelf.lock())) {
      self->didTapPrevious();
    }
  });
  playerView->topControlsView()->addSubview(previousButton_);

  // Needs player_ from above, since the box goes into the player's bottom overlay.
  buildSpeedControls();
  playerView->fullScreenButton()->removeFromSuperview();
  playerView->videoQualityButton()->removeFromSuperview();
  currentPlaybackSpeed_ = KLSpeedControls::defaultPlaybackSpeed();
  view()->addSubview(playerView);
  // Follows the screen's size as the window's changes.
  LayoutConstraint::pinEdges(playerView, view());
}

void KLVideoPlayerViewController::buildSpeedControls() {
  const auto weakSelf = weak_from_this();
  // Wraps a member function in a closure that calls it only while the controller still exists.
  const auto onSelf = [weakSelf](void (KLVideoPlayerViewController::*method)()) {
    return [weakSelf, method] {
      if (const auto self = std::static_pointer_cast<KLVideoPlayerViewController>(weakSelf.lock())) ((*self).*method)();
    };
  };
  auto controls = KLSpeedControls::make(speedLabelTag, onSelf(&KLVideoPlayerViewController::didTapPlus),
                                        onSelf(&KLVideoPlayerViewController::didTapMinus));
  speedControlsView_ = controls.box;
  speedLabel_ = controls.label;
  plusButton_ = controls.plusButton;
  minusButton_ = controls.minusButton;

  const auto& overlay = player_->view()->bottomControlsView();
  overlay->addSubview(speedControlsView_);
  // 90 x 30 points, its right edge 5 points in from the overlay's and its bottom 7 points up.
  LayoutConstraint::activateConstraints({
      LayoutConstraint::constraintWithItem(speedControlsView_, LayoutAttribute::Width, LayoutRelation::Equal,
                                           std::nullopt, LayoutAttribute::NotAnAttribute, 1, KLSpeedControls::width),
      LayoutConstraint::constraintWithItem(speedControlsView_, LayoutAttribute::Height, LayoutRelation::Equal,
                                           std::nullopt, LayoutAttribute::NotAnAttribute, 1, KLSpeedControls::height),
      LayoutConstraint::constraintWithItem(speedControlsView_, LayoutAttribute::Trailing, LayoutRelation::Equal,
                                           overlay, LayoutAttribute::Trailing, 1, -5),
      LayoutConstraint::constraintWithItem(speedControlsView_, LayoutAttribute::Bottom, LayoutRelation::Equal,
                                           overlay, LayoutAttribute::Bottom, 1, -7),
  });
}

void KLVideoPlayerViewController::playURL(const platform::URL& url) { playURL(url, ""); }

void KLVideoPlayerViewController::playURL(const platform::URL& url, const std::string& /*title*/) {
  (void)view();  // the player is made with the view
  player_->loadVideoWithTrack({url, std::nullopt});
  // Each new file starts at the settings' default, dropping whatever speed the taps chose for the
  // last one.
  setPlaybackSpeed(KLSpeedControls::defaultPlaybackSpeed());
}

void KLVideoPlayerViewController::setPlaybackSpeed(double speed) {
  (void)view();
  currentPlaybackSpeed_ = speed;
  player_->avPlayer()->setRate(static_cast<float>(speed));
  speedLabel_->setText(KLSpeedControls::speedText(speed));
  player_->restartControlHideCountdown(controlsVisibleInterval);
}

void KLVideoPlayerViewController::didTapPlus() {
  if (currentPlaybackSpeed_ < highestSpeedToStepUpFrom) setPlaybackSpeed(currentPlaybackSpeed_ + speedStep);
}

void KLVideoPlayerViewController::didTapMinus() {
  if (currentPlaybackSpeed_ > lowestSpeedToStepDownFrom) setPlaybackSpeed(currentPlaybackSpeed_ - speedStep);
}

void KLVideoPlayerViewController::didTapPrevious() {
  // Sends the tap through the same handler as the player's own control events.
  if (player_) didReceiveControlEvent(*player_, platform::kits::VideoPlayerControlEvent::Previous);
}

bool KLVideoPlayerViewController::shouldAutorotate() {
  if (speedControlsView_) {
    // The frame comes from the overlay's width: at 480 points wide the box goes to x 385, ending 5
    // points short of the right edge, at y 14.
    const double overlayWidth = player_->view()->bottomControlsView()->frame().width();
    speedControlsView_->setFrame(
        platform::Rect::make(overlayWidth - 95, 14, KLSpeedControls::width, KLSpeedControls::height));
  }
  return true;
}

void KLVideoPlayerViewController::didChangeStateFrom(platform::kits::VideoPlayer& player,
                                                     platform::kits::VideoPlayerState /*formerState*/) {
  // Reapplies the stored speed each time the state becomes Playing, so a start or resume runs at
  // the chosen speed and restarts the controls' countdown.
  if (player.state() == platform::kits::VideoPlayerState::Playing) setPlaybackSpeed(currentPlaybackSpeed_);
}

void KLVideoPlayerViewController::didReceiveControlEvent(platform::kits::VideoPlayer& /*player*/,
                                                         platform::kits::VideoPlayerControlEvent event) {
  // A single file: next and previous have nowhere to go.
  if (event == platform::kits::VideoPlayerControlEvent::Done ||
      event == platform::kits::VideoPlayerControlEvent::FullScreen) {
    // Other events, including the Previous sent by didTapPrevious(), are ignored.
    dismissViewControllerAnimated(true);
  }
}
