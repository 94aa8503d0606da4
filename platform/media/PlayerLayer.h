#pragma once

#include <memory>
#include <optional>

#include "platform/media/Bitmap.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform {

class Player;

// The layer that shows a player's video: the newest decoded frame, fitted into the layer's
// bounds with its aspect kept. The frames arrive from the decoding thread, which keeps only
// the newest; the display draws it. Made with make<PlayerLayer>(); holds its player strongly
// (null shows nothing). Main thread only.
class PlayerLayer : public Layer {
 public:
  using Layer::Layer;

  [[nodiscard]] const std::shared_ptr<Player>& player() const { return player_; }
  void setPlayer(std::shared_ptr<Player> player);

  // The frame to show now; none without a player or before its first frame.
  [[nodiscard]] std::optional<Bitmap> currentFrame() const;
  // Where a frame of `frameSize` shows inside `bounds`: as large as fits, centred.
  [[nodiscard]] static Rect aspectFitRect(Size frameSize, Rect bounds);

 private:
  std::shared_ptr<Player> player_;
};

}  // namespace platform
