#pragma once

#include <memory>
#include <string>

#include "platform/ui/Image.h"

namespace platform {

// The PNG picture in the file at `path` (a cover image in the documents area, say), named
// after its file. Null when nothing can be read there or it is not a PNG file. Not cached;
// any thread.
[[nodiscard]] std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path);

}  // namespace platform
