#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Bitmap.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"

namespace platform {

class View;

// A picture: a PNG file, usually from the "images" folder of the main bundle, of which only
// the pixel size is read here (the display decodes it), or pixels already decoded (a video
// frame, a document page, a photo). Immutable, so safe to share; made with
// std::make_shared, by imageNamed(), which keeps every image it found for the rest of the
// process, or by imageWithBitmap().
class Image {
 public:
  // Template: only the picture's shape counts, drawn in the tint colour of its view.
  enum class RenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

  Image(std::string name, std::string path, Size size);

  // The pixels as a picture of their size, one point a pixel; null for a null or empty
  // bitmap, or one whose pixel buffer does not hold width * height * 4 bytes.
  [[nodiscard]] static std::shared_ptr<Image> imageWithBitmap(std::shared_ptr<const Bitmap> bitmap);

  // The image "<name>.png", or the file `name` itself when the name has an extension.
  // Null when there is no such file or it is not a PNG file (which is logged).
  // Main thread only (the cache is unguarded).
  [[nodiscard]] static std::shared_ptr<Image> imageNamed(std::string_view name);

  [[nodiscard]] const std::string& name() const { return name_; }
  // Empty for an image made of pixels.
  [[nodiscard]] const std::string& path() const { return path_; }
  // The pixels of an image made of them; null for one read from a file.
  [[nodiscard]] const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }
  [[nodiscard]] Size size() const { return size_; }
  [[nodiscard]] RenderingMode renderingMode() const { return renderingMode_; }
  // The colour a template picture takes in `view` (its tint); none for one drawn as it is.
  [[nodiscard]] std::optional<Color> tintFor(const View& view) const;
  // The edges kept as they are when the picture is stretched; none: stretched whole.
  [[nodiscard]] EdgeInsets capInsets() const { return capInsets_; }
  // The same picture, stretched between `capInsets`.
  [[nodiscard]] std::shared_ptr<Image> resizableImageWithCapInsets(EdgeInsets capInsets) const;
  // The same picture, drawn as `mode` says.
  [[nodiscard]] std::shared_ptr<Image> imageWithRenderingMode(RenderingMode mode) const;

 private:
  std::string name_;
  std::string path_;
  Size size_;
  std::shared_ptr<const Bitmap> bitmap_;
  RenderingMode renderingMode_ = RenderingMode::Automatic;
  EdgeInsets capInsets_;
};

}  // namespace platform
