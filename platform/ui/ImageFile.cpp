/*
 * Reads the PNG header of any file for its pixel size and wraps it in a fresh, uncached image
 * named after the file's last path component.
 */
#include "platform/ui/ImageFile.h"

#include <array>
#include <cstdint>
#include <fstream>

#include "platform/base/Path.h"
#include "platform/ui/PngHeader.h"

namespace platform {

std::shared_ptr<Image> imageWithContentsOfFile(const std::string& path) {
  std::array<std::uint8_t, 24> header{};
  std::ifstream file(path, std::ios::binary);
  // A file that cannot be opened returns null without logging.
  if (!file) return nullptr;
  file.read(reinterpret_cast<char*>(header.data()), header.size());
  const auto size = pngImageSize(std::span(header.data(), static_cast<std::size_t>(file.gcount())));
  if (!size) return nullptr;
  return std::make_shared<Image>(path::lastPathComponent(path), path, *size);
}

}  // namespace platform
