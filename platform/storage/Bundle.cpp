/*
 * Finds the bundle's resources folder beside the running program and reads its Info.plist once,
 * when the bundle is made. After construction every lookup reads only resourcePath_ and info_.
 */
#include "platform/storage/Bundle.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/base/Log.h"
#include "platform/base/Path.h"
#include "platform/storage/PropertyList.h"

namespace platform {
namespace {

std::string mainResourcePath() {
  std::error_code failure;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failure);
  if (failure) {
    log("Could not find the running program: %s", failure.message().c_str());
    // The fallback is a relative path, so it is resolved against the current working folder.
    return "resources";
  }
  return path::appendingPathComponent(program.parent_path().string(), "resources");
}

Dictionary readInfoDictionary(const std::string& resourcePath) {
  const std::string infoPath = path::appendingPathComponent(resourcePath, "Info.plist");
  Error error;
  std::optional<Dictionary> info = propertylist::readDictionaryFile(infoPath, &error);
  if (info) return std::move(*info);
  log("Could not read the bundle's %s: %s", infoPath.c_str(), error.localizedDescription().c_str());
  // An unreadable Info.plist leaves an empty dictionary, which makes bundleIdentifier fall back to
  // the built-in identifier.
  return {};
}

}  // namespace

const Bundle& Bundle::mainBundle() {
  // Made on the first call and never destroyed, so it stays usable while other statics are torn
  // down at exit.
  static const Bundle* instance = new Bundle(mainResourcePath());
  return *instance;
}

Bundle::Bundle(std::string resourcePath)
    : resourcePath_(std::move(resourcePath)), info_(readInfoDictionary(resourcePath_)) {}

std::string Bundle::bundleIdentifier() const {
  const auto entry = info_.find("BundleIdentifier");
  // A value that is not a string, or is an empty string, counts as missing.
  if (entry == info_.end() || !entry->second.asString() || entry->second.asString()->empty()) {
    return VEXMO_BUNDLE_IDENTIFIER;
  }
  return *entry->second.asString();
}

std::optional<std::string> Bundle::pathForResource(std::string_view name, std::string_view type,
                                                   std::string_view directory) const {
  if (name.empty()) return std::nullopt;
  // Name "logo" with type "png" gives "logo.png"; with directory "images" the path checked is
  // <resources>/images/logo.png.
  const std::string fileName =
      type.empty() ? std::string(name) : path::appendingPathExtension(name, type);
  const std::string folder = path::appendingPathComponent(resourcePath_, directory);
  const std::string resource = path::appendingPathComponent(folder, fileName);
  struct stat status {};
  // stat follows links, and any kind of entry that exists is returned, a folder included.
  if (::stat(resource.c_str(), &status) != 0) return std::nullopt;
  return resource;
}

}  // namespace platform
