#pragma once

#include "platform/media/Player.h"

// The audio player's platform player, with the three answers the player asks of it most.
// Made with platform::make<KLAVPlayer>(); main thread only.
class KLAVPlayer final : public platform::Player {
 public:
  using Player::Player;

  // The current item's duration in whole seconds; 0 without an item or while the duration
  // is unknown.
  [[nodiscard]] float duration() const;
  // An item is there and the rate is not 0.
  [[nodiscard]] bool playing() const;
  // Pauses where playback stands.
  void stop() { pause(); }
};
