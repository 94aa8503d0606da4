/*
 * Draws a player's newest video frame, fitted into the layer's bounds with its aspect kept. The
 * frame comes from the player on each draw. An image is made from it only when the bitmap differs
 * from the one drawn last; otherwise the image drawn last is reused.
 */
#include "platform/media/PlayerLayer.h"

#include <algorithm>

#include "platform/media/Player.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace platform {

void PlayerLayer::setPlayer(std::shared_ptr<Player> player) {
  requireMainThread();
  player_ = std::move(player);
}

std::shared_ptr<const Bitmap> PlayerLayer::currentFrame() const {
  // No player means no frame.
  return player_ ? player_->currentVideoFrame() : nullptr;
}

Rect PlayerLayer::aspectFitRect(Size frameSize, Rect bounds) {
  // A frame with no area gives an empty rect at the bounds' origin, and no division by zero.
  if (frameSize.width <= 0 || frameSize.height <= 0) return Rect::make(bounds.origin.x, bounds.origin.y, 0, 0);
  // The smaller ratio makes it fit both ways: a 1920x1080 frame in 400x400 bounds scales by
  // 400/1920, giving 400x225 placed 87.5 down from the top.
  const double scale = std::min(bounds.width() / frameSize.width, bounds.height() / frameSize.height);
  const double width = frameSize.width * scale;
  const double height = frameSize.height * scale;
  return Rect::make(bounds.origin.x + (bounds.width() - width) / 2, bounds.origin.y + (bounds.height() - height) / 2,
                    width, height);
}

void PlayerLayer::drawContents(Canvas& canvas, Rect bounds) const {
  const auto frame = currentFrame();
  if (!frame) {
    // Dropped so a later frame always builds a fresh image.
    shownImage_.reset();
    return;
  }
  // Compared by pointer: the same bitmap object keeps the image drawn last.
  if (!shownImage_ || shownImage_->bitmap() != frame) shownImage_ = Image::imageWithBitmap(frame);
  // When no image can be made, nothing is drawn, and the next draw tries again.
  if (!shownImage_) return;
  canvas.image(shownImage_, aspectFitRect(shownImage_->size(), bounds));
}

}  // namespace platform
