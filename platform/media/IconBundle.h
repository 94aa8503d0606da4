#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Image.h"

// The icons that stand for file types. An icon is named after the MIME type it stands for,
// every "/" turned into "-" and ".png" appended ("image/png" -> "image-png.png"), so that
// the name is always one path component. Icons of particular types ("application-pdf.png")
// are images of the main bundle (Image::imageNamed). The icon bundle, the folder
// "Icons.bundle" among the bundle's images, holds the icons of generic types
// ("video-x-generic.png"), "generic.png" for a file of no known kind and "folder.png".
namespace platform::icons {

// The icon file name for a MIME type; none for an empty type, one holding a NUL and one
// whose name would be longer than a file name may be (255 bytes).
[[nodiscard]] std::optional<std::string> iconFileName(std::string_view mimeType);

// The image `fileName` of the icon bundle; null when there is none or the name is not one
// path component. Main thread only, like Image::imageNamed.
[[nodiscard]] std::shared_ptr<Image> bundleIconNamed(std::string_view fileName);

}  // namespace platform::icons
