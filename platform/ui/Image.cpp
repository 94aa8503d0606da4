/*
 * Makes images from bundle PNGs, from decoded bitmaps, or as copies with another rendering mode or
 * cap insets. loadImage reads at most 24 header bytes of the bundle file for its pixel size.
 * imageNamed keeps each successful load in a process-wide map keyed by name, so later calls return
 * the same shared image; a failed load is not stored and is tried again next time.
 */
#include "platform/ui/Image.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/PngHeader.h"
#include "platform/ui/View.h"

namespace platform {

namespace {

std::shared_ptr<Image> loadImage(std::string_view name) {
  if (name.empty()) return nullptr;
  // An empty type asks the bundle for the name as given, while a bare name such as "cover" is
  // looked up with the "png" type.
  const std::string_view type = path::pathExtension(name).empty() ? "png" : "";
  const auto imagePath = Bundle::mainBundle().pathForResource(name, type, "images");
  if (!imagePath) return nullptr;

  std::array<std::uint8_t, 24> header{};
  std::ifstream file(*imagePath, std::ios::binary);
  file.read(reinterpret_cast<char*>(header.data()), header.size());
  // gcount is below 24 for a shorter file; only the bytes actually read go to the PNG check, not
  // the zero-filled rest of the array.
  const auto bytesRead = static_cast<std::size_t>(file.gcount());
  const auto size = pngImageSize(std::span(header.data(), bytesRead));
  if (!size) {
    log("image %.*s: %s is not a PNG file (%zu header bytes read)", static_cast<int>(name.size()), name.data(),
        imagePath->c_str(), bytesRead);
    return nullptr;
  }
  return std::make_shared<Image>(std::string(name), *imagePath, *size);
}

}  // namespace

Image::Image(std::string name, std::string path, Size size)
    : name_(std::move(name)), path_(std::move(path)), size_(size) {}

std::shared_ptr<Image> Image::imageWithBitmap(std::shared_ptr<const Bitmap> bitmap) {
  if (!bitmap || bitmap->width == 0 || bitmap->height == 0 ||
      bitmap->pixels.size() != std::size_t{bitmap->width} * bitmap->height * 4) {
    return nullptr;
  }
  const Size size{static_cast<double>(bitmap->width), static_cast<double>(bitmap->height)};
  auto image = std::make_shared<Image>(std::string(), std::string(), size);
  image->bitmap_ = std::move(bitmap);
  return image;
}

std::optional<Color> Image::tintFor(const View& view) const {
  if (renderingMode_ != RenderingMode::AlwaysTemplate) return std::nullopt;
  return view.tintColor();
}

std::shared_ptr<Image> Image::imageWithRenderingMode(RenderingMode mode) const {
  // The copy keeps the name, path, size, cap insets and the same shared bitmap pointer; the source
  // image is unchanged.
  auto image = std::make_shared<Image>(*this);
  image->renderingMode_ = mode;
  return image;
}

std::shared_ptr<Image> Image::resizableImageWithCapInsets(EdgeInsets capInsets) const {
  auto image = std::make_shared<Image>(*this);
  image->capInsets_ = capInsets;
  return image;
}

std::shared_ptr<Image> Image::imageNamed(std::string_view name) {
  requireMainThread();
  static auto* cache = new std::map<std::string, std::shared_ptr<Image>, std::less<>>();
  if (const auto found = cache->find(name); found != cache->end()) return found->second;
  auto image = loadImage(name);
  if (image) cache->emplace(std::string(name), image);
  return image;
}

}  // namespace platform
