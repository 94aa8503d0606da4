#pragma once

#include <optional>
#include <string>
#include <vector>

// The file-name search's walk over a folder tree: the entries whose names contain a text,
// letter case ignored. No instances and no state; blocking, callable from any thread. A
// recursive search reads folders on a few threads of its own, which end before it returns.
class KLFileSearch final {
 public:
  KLFileSearch() = delete;

  // Absolute paths of the entries of `folder` (and, when `recursive`, of every folder below
  // it) whose names contain `text`: in listing order, depth first, a matching folder before
  // what matches inside it. Symbolic links are matched by their own name, never entered;
  // entries whose attributes cannot be read are skipped. None when any folder on the way
  // cannot be listed. An empty text finds nothing.
  [[nodiscard]] static std::optional<std::vector<std::string>> findFilesWithFilenameContains(
      const std::string& text, const std::string& folder, bool recursive);

  // Whether `string` contains `part`; an empty part is contained in nothing.
  [[nodiscard]] static bool stringContainsString(const std::string& string, const std::string& part);
};
