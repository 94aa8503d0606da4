#pragma once

#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace platform {

class Image;

// How a picture fills its view: stretched, whole inside it, or covering it (cut at the
// sides), keeping its proportions but for the first.
enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill };

// A view that shows one picture. Made with make<ImageView>(frame). Main thread only.
class ImageView : public View {
 public:
  using View::View;

  [[nodiscard]] std::shared_ptr<Image> image() const { return image_; }
  void setImage(std::shared_ptr<Image> image);
  [[nodiscard]] ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);

  // The picture's name.
  [[nodiscard]] std::string contentDescription() const override;
  // The picture as the content mode places it; a template picture in the tint colour.
  void draw(Canvas& canvas) const override;

 private:
  std::shared_ptr<Image> image_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
};

}  // namespace platform
