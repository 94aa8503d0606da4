#pragma once

#include <memory>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"

namespace platform {

class Image;
class Player;

// The layer that shows a player's video: the newest decoded frame, fitted into the layer's
// bounds with its aspect kept. The frames arrive from the decoding thread, which keeps only
// the newest and wakes the main thread for it; the display draws it. Made with
// make<PlayerLayer>(); holds its player strongly (null shows nothing). Main thread only.
class PlayerLayer : public Layer {
 public:
  using Layer::Layer;

  [[nodiscard]] const std::shared_ptr<Player>& player() const { return player_; }
  void setPlayer(std::shared_ptr<Player> player);

  // The frame to show now; null without a player or before its first frame.
  [[nodiscard]] std::shared_ptr<const Bitmap> currentFrame() const;
  // Where a frame of `frameSize` shows inside `bounds`: as large as fits, centred.
  [[nodiscard]] static Rect aspectFitRect(Size frameSize, Rect bounds);

 protected:
  // The current frame, aspect fit; nothing before there is one.
  void drawContents(Canvas& canvas, Rect bounds) const override;

 private:
  std::shared_ptr<Player> player_;
  // The picture of the frame drawn last, kept while the frame is the same, so that a
  // redraw without a new frame draws the very same picture.
  mutable std::shared_ptr<const Image> shownImage_;
};

}  // namespace platform
