/*
 * Turns MIME types into icon file names and loads icons from the icon bundle, refusing any name
 * that is not one plain path component.
 */
#include "platform/media/IconBundle.h"

#include <algorithm>

namespace platform::icons {
namespace {

constexpr std::size_t maximumFileNameLength = 255;
constexpr std::string_view iconExtension = ".png";
constexpr std::string_view iconBundleFolder = "Icons.bundle/";

}  // namespace

std::optional<std::string> iconFileName(std::string_view mimeType) {
  if (mimeType.empty() || mimeType.find('\0') != std::string_view::npos) return std::nullopt;
  // The extension counts toward the limit: a 252-byte type plus ".png" makes 256 bytes and is
  // refused.
  if (mimeType.size() + iconExtension.size() > maximumFileNameLength) return std::nullopt;
  std::string name(mimeType);
  std::replace(name.begin(), name.end(), '/', '-');
  name += iconExtension;
  return name;
}

std::shared_ptr<Image> bundleIconNamed(std::string_view fileName) {
  // "." and ".." would name a folder, not an image inside the bundle.
  if (fileName.empty() || fileName.find('/') != std::string_view::npos ||
      fileName.find('\0') != std::string_view::npos || fileName == "." || fileName == "..") {
    return nullptr;
  }
  return Image::imageNamed(std::string(iconBundleFolder) + std::string(fileName));
}

}  // namespace platform::icons
