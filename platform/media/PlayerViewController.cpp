/*
 * Builds the player screen when the view loads: a black view, a player layer showing the player,
 * and two buttons pinned to the bottom corners. The buttons are placed once on load and again on
 * every layout, so they follow the view's size. Appearing starts playback; disappearing pauses it
 * unless a presented controller, such as the full-screen player, is taking over. The button
 * actions hold the player and the controller only weakly.
 */
#include "platform/media/PlayerViewController.h"

#include "platform/media/FullScreenPlayer.h"
#include "platform/media/Player.h"
#include "platform/media/PlayerLayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layer.h"

namespace platform {
namespace {

// Wide enough for the buttons' words, which a narrower button would cut short.
constexpr double buttonWidth = 110;
constexpr double buttonHeight = 44;
// Gap between each button and the view's bottom and side edges.
constexpr double buttonMargin = 8;

}  // namespace

PlayerViewController::PlayerViewController(MakeKey key, std::shared_ptr<Player> player)
    : ViewController(key), player_(std::move(player)) {}

void PlayerViewController::viewDidLoad() {
  ViewController::viewDidLoad();
  view()->setBackgroundColor(Color::black());
  playerLayer_ = make<PlayerLayer>();
  playerLayer_->setPlayer(player_);
  view()->layer()->addSublayer(playerLayer_);

  // Makes a fixed-size button with a white title, wires its tap and adds it to the view; the
  // caller places it.
  const auto button = [&](const char* title, std::function<void()> action) {
    auto made = make<Button>(Rect::make(0, 0, buttonWidth, buttonHeight));
    made->setTitle(title, ControlState::Normal);
    made->setTitleColor(Color::white(), ControlState::Normal);
    made->addAction(ControlEvent::TouchUpInside, std::move(action));
    view()->addSubview(made);
    return made;
  };
  playPauseButton_ = button("Play/Pause",
                            [weakPlayer = std::weak_ptr<Player>(player_)] {
                              const auto player = weakPlayer.lock();
                              if (!player) return;
                              // Any nonzero rate, reverse included, counts as playing.
                              if (player->rate() != 0) {
                                player->pause();
                              } else {
                                player->play();
                              }
                            });
  fullScreenButton_ = button("Full Screen",
                             [weakSelf = weak_from_this()] {
                               // The lock gives the base type, hence the cast.
                               const auto self = std::static_pointer_cast<PlayerViewController>(weakSelf.lock());
                               if (self) self->enterFullScreen();
                             });
  // Needs both buttons made above; placeButtons dereferences them.
  placeButtons();
}

void PlayerViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  placeButtons();
}

void PlayerViewController::placeButtons() {
  const Rect bounds = view()->bounds();
  // Bottom row: in a view 600 tall the buttons' top is 600 - 8 - 44 = 548.
  const double top = bounds.height() - buttonMargin - buttonHeight;
  playPauseButton_->setFrame(Rect::make(buttonMargin, top, buttonWidth, buttonHeight));
  // Right-aligned: in a view 400 wide the full-screen button starts at 400 - 8 - 110 = 282.
  fullScreenButton_->setFrame(Rect::make(bounds.width() - buttonMargin - buttonWidth, top, buttonWidth, buttonHeight));
}

void PlayerViewController::viewDidAppear(bool animated) {
  ViewController::viewDidAppear(animated);
  if (player_) player_->play();
}

void PlayerViewController::viewWillDisappear(bool animated) {
  ViewController::viewWillDisappear(animated);
  // Going full screen keeps the video playing there.
  if (player_ && !presentedViewController()) player_->pause();
}

void PlayerViewController::enterFullScreen() {
  if (!player_) return;
  // The full-screen controller gets the same player, so playback carries on there.
  presentViewController(make<FullScreenViewController>(player_), true);
}

}  // namespace platform
