#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class Player;
class PlayerLayer;

// The platform's player screen: the video (or nothing, for sound) in a player layer, a
// play/pause button and a full-screen button that presents the full-screen player over the
// window, in the bottom corners of its view whatever its size. It plays once it appears and
// pauses when it goes. Made with
// make<PlayerViewController>(player); owns the player. Main thread only.
class PlayerViewController : public ViewController {
 public:
  PlayerViewController(MakeKey key, std::shared_ptr<Player> player);

  [[nodiscard]] const std::shared_ptr<Player>& player() const { return player_; }
  [[nodiscard]] const std::shared_ptr<PlayerLayer>& playerLayer() const { return playerLayer_; }
  [[nodiscard]] const std::shared_ptr<Button>& playPauseButton() const { return playPauseButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& fullScreenButton() const { return fullScreenButton_; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void enterFullScreen();
  void placeButtons();

  std::shared_ptr<Player> player_;
  std::shared_ptr<PlayerLayer> playerLayer_;
  std::shared_ptr<Button> playPauseButton_;
  std::shared_ptr<Button> fullScreenButton_;
};

}  // namespace platform
