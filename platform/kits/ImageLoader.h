#pragma once

#include <functional>
#include <memory>

#include "platform/base/URLRequest.h"

namespace platform {
class Image;
class ImageView;
}  // namespace platform

// Loads pictures into image views from URL requests (file URLs; any other scheme fails). The
// view shows the placeholder at once; the file is read and decoded on the global queue
// (pictures over the decoder's pixel limit fail), and the picture goes into the view on the
// main queue, then `success` runs there with it. A picture loaded before comes from a memory
// cache by URL, at once. A new request on a view replaces the one in flight, whose picture
// then never lands; a failure keeps the placeholder and runs `failure`. Main thread only.
namespace platform::imageloader {

using Success = std::function<void(const std::shared_ptr<Image>& image)>;
using Failure = std::function<void()>;

void setImageWithURLRequest(ImageView& view, const URLRequest& request, std::shared_ptr<Image> placeholder,
                            Success success = {}, Failure failure = {});

// Empties the memory cache.
void removeAllCachedImages();

}  // namespace platform::imageloader
