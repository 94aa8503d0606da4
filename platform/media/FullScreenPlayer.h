#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/KeyValueCoding.h"
#include "platform/runtime/Subscription.h"
#include "platform/ui/ViewController.h"

namespace platform {

class Button;
class Player;
class PlayerLayer;

// A view controller whose appearance callbacks and key-value observations are messages sent
// through the class registry, so that methods attached at run time can take part in them.
// It registers its runtime class on first use, under the root class "ViewController", whose
// methods run the toolkit's own behaviour. Main thread only.
class RuntimeViewController : public ViewController, public RuntimeObject {
 public:
  using ObserveSignature = void(const std::string& keyPath, const std::shared_ptr<Player>& object,
                                const KeyValueChange& change, const void* context);
  static constexpr const char* observeSelector = "observeValueForKeyPath:ofObject:change:context:";

  using ViewController::ViewController;

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  // What an observation of this controller reports, sent as observeSelector.
  void observeValueForKeyPath(const std::string& keyPath, const std::shared_ptr<Player>& object,
                              const KeyValueChange& change, const void* context);

  // Observes `keyPath` ("rate", say) of `player` until removed, with new and old values and
  // `context`. Another observation of the same player, key path and context replaces it.
  void addObserverForKeyPath(const std::shared_ptr<Player>& player, const std::string& keyPath, const void* context);
  // False, and nothing changes, when there is no such observation. The player is only
  // compared by address, so it may be gone by now.
  bool removeObserverForKeyPath(const Player* player, const std::string& keyPath, const void* context);

  // The root class "ViewController", registered on first use.
  [[nodiscard]] static const RuntimeClass& rootRuntimeClass();

 private:
  std::map<std::tuple<const Player*, std::string, const void*>, Subscription> observations_;
};

// The full-screen player's controls: at the bottom a bar whose centre container (the key path
// "_lowerControlsCenterSubContainerView") holds play/pause, with room on its right, and a
// Done button at the top. Its runtime class is "AVFullScreenPlaybackControlsViewController";
// its own appearance work shows the state of the player, its own observation of "rate"
// keeps the play/pause button in step. Made by its full-screen controller.
class FullScreenPlaybackControlsViewController : public RuntimeViewController {
 public:
  static constexpr const char* runtimeClassName = "AVFullScreenPlaybackControlsViewController";
  static constexpr const char* centerContainerKeyPath = "_lowerControlsCenterSubContainerView";

  explicit FullScreenPlaybackControlsViewController(MakeKey key);

  [[nodiscard]] const RuntimeClass& runtimeClass() const override;
  [[nodiscard]] static const RuntimeClass& registeredRuntimeClass();

  // The view at a private key path, as the class answers it; null for a key it does not know.
  [[nodiscard]] std::shared_ptr<View> viewForKeyPath(std::string_view keyPath);
  [[nodiscard]] const std::shared_ptr<Button>& playPauseButton() const { return playPauseButton_; }
  [[nodiscard]] const std::shared_ptr<Button>& doneButton() const { return doneButton_; }
  // How often its own appearance and observation work ran.
  [[nodiscard]] int ownAppearances() const { return ownAppearances_; }
  [[nodiscard]] int ownRateObservations() const { return ownRateObservations_; }

  void viewDidLoad() override;

 private:
  [[nodiscard]] std::shared_ptr<Player> player() const;
  void updatePlayPauseButton();
  void playPauseTapped();

  std::shared_ptr<View> lowerControlsView_;
  std::shared_ptr<View> centerContainerView_;
  std::shared_ptr<Button> playPauseButton_;
  std::shared_ptr<Button> doneButton_;
  int ownAppearances_ = 0;
  int ownRateObservations_ = 0;
};

// The platform's full-screen video player: the player's layer over the whole view, with the
// controls controller as its child. Runtime class "AVFullScreenViewController". Presented
// modally by a player screen; Done dismisses it. Made with make<FullScreenViewController>(player).
class FullScreenViewController : public RuntimeViewController {
 public:
  static constexpr const char* runtimeClassName = "AVFullScreenViewController";

  FullScreenViewController(MakeKey key, std::shared_ptr<Player> player);

  [[nodiscard]] const RuntimeClass& runtimeClass() const override;
  [[nodiscard]] static const RuntimeClass& registeredRuntimeClass();

  [[nodiscard]] const std::shared_ptr<Player>& player() const { return player_; }
  [[nodiscard]] const std::shared_ptr<PlayerLayer>& playerLayer() const { return playerLayer_; }
  [[nodiscard]] const std::shared_ptr<FullScreenPlaybackControlsViewController>& controls() const {
    return controls_;
  }

  void viewDidLoad() override;

 private:
  std::shared_ptr<Player> player_;
  std::shared_ptr<PlayerLayer> playerLayer_;
  std::shared_ptr<FullScreenPlaybackControlsViewController> controls_;
};

}  // namespace platform
