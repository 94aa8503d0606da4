#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace platform {

// The application bundle: the folder "resources" next to the running program (the build
// copies resources/ there). Info.plist in it names the bundle; images live in its
// "images" folder. Immutable once made; safe from any thread.
class Bundle {
 public:
  [[nodiscard]] static const Bundle& mainBundle();

  [[nodiscard]] const std::string& resourcePath() const { return resourcePath_; }
  [[nodiscard]] const Dictionary& infoDictionary() const { return info_; }
  // Info.plist's "BundleIdentifier" ("com.kavlinapps.vexmo"); the identifier the program was
  // built with when the bundle has none (Info.plist missing or unreadable), so that the
  // program copied without its bundle still finds its own files.
  [[nodiscard]] std::string bundleIdentifier() const;
  // The path of resource `name` with extension `type` (none: `name` is the whole file name)
  // in the bundle or its sub-folder `directory`, or none when there is no such file.
  [[nodiscard]] std::optional<std::string> pathForResource(
      std::string_view name, std::string_view type,
      std::string_view directory = {}) const;

 private:
  explicit Bundle(std::string resourcePath);

  std::string resourcePath_;
  Dictionary info_;
};

}  // namespace platform
