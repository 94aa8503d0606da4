#include "files/KLFileSearch.h"

#include "platform/base/Path.h"
#include "platform/base/TextCase.h"
#include "platform/storage/FileManager.h"

namespace path = platform::path;

std::optional<std::vector<std::string>> KLFileSearch::findFilesWithFilenameContains(const std::string& text,
                                                                                    const std::string& folder,
                                                                                    bool recursive) {
  std::vector<std::string> found;
  if (!findFilesWithFilenameContains(platform::text::lowercaseString(text), folder, std::nullopt, recursive, found)) {
    return std::nullopt;
  }
  return found;
}

bool KLFileSearch::stringContainsString(const std::string& string, const std::string& part) {
  return !part.empty() && string.find(part) != std::string::npos;
}

bool KLFileSearch::findFilesWithFilenameContains(const std::string& loweredText, const std::string& root,
                                                 const std::optional<std::string>& subFolder, bool recursive,
                                                 std::vector<std::string>& found) {
  const std::string folder = subFolder ? path::appendingPathComponent(root, *subFolder) : root;
  const auto names = platform::files::contentsOfDirectoryAtPath(folder);
  if (!names) return false;
  for (const auto& name : *names) {
    const std::string relative = subFolder ? path::appendingPathComponent(*subFolder, name) : name;
    const std::string full = path::appendingPathComponent(root, relative);
    const auto attributes = platform::files::attributesOfItemAtPath(full);
    if (!attributes) continue;
    if (stringContainsString(platform::text::lowercaseString(name), loweredText)) found.push_back(full);
    if (recursive && attributes->type == platform::files::FileType::Directory &&
        !findFilesWithFilenameContains(loweredText, root, relative, recursive, found)) {
      return false;
    }
  }
  return true;
}
