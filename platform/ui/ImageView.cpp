#include "platform/ui/ImageView.h"

#include "platform/runtime/ThreadRules.h"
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

}  // namespace platform
