/*
 * Draws the view's picture placed in its bounds by the content mode; the setters only store
 * values.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace platform {

void ImageView::setImage(std::shared_ptr<Image> image) {
  requireMainThread();
  image_ = std::move(image);
}

void ImageView::setContentMode(ContentMode mode) {
  requireMainThread();
  contentMode_ = mode;
}

std::string ImageView::contentDescription() const { return image_ ? image_->name() : std::string(); }

void ImageView::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (!image_) return;
  const Rect area = bounds();
  const Size picture = image_->size();
  Rect placed = area;
  if (contentMode_ != ContentMode::ScaleToFill && picture.width > 0 && picture.height > 0) {
    const double across = area.width() / picture.width;
    const double down = area.height() / picture.height;
    // Fit takes the smaller ratio so the whole picture shows, and fill the larger so it covers. A
    // 200 by 100 picture in a 100 by 100 view: fit scales by 0.5 to 100 by 50 at y 25; fill scales
    // by 1 to 200 by 100 at x -50. A picture with no width or height is stretched instead.
    const double scale = contentMode_ == ContentMode::ScaleAspectFit ? std::min(across, down) : std::max(across, down);
    const Size size{picture.width * scale, picture.height * scale};
    placed = Rect::make((area.width() - size.width) / 2, (area.height() - size.height) / 2, size.width, size.height);
  }
  // Only fill can reach past the bounds, so only it clips.
  const bool cuts = contentMode_ == ContentMode::ScaleAspectFill;
  if (cuts) canvas.beginClip(area);
  canvas.image(image_, placed, image_->tintFor(*this));
  if (cuts) canvas.end();
}

}  // namespace platform
