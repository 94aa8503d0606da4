/*
 * Pure string functions over "/"-separated paths; none of them touch the file system. Every
 * function here except isAbsolutePath first passes its input through standardized, so the later
 * steps can assume there is no "//" and no trailing "/", apart from the root "/" itself. The
 * extension getter and the extension remover both locate the dot through extensionDot, so they
 * always agree on where an extension starts.
 */
#include "platform/base/Path.h"

#include <algorithm>
#include <optional>

namespace platform::path {
namespace {

// The offset of the "." that starts the extension of a standardized path, if it has one:
// the last "." of the last component, unless that "." opens the component.
std::optional<std::size_t> extensionDot(std::string_view standardizedPath) {
  const std::size_t componentStart = standardizedPath.rfind('/') + 1;  // npos + 1 == 0
  const std::size_t dot = standardizedPath.rfind('.');
  // A dot in an earlier directory sits before componentStart and is refused as well: in "/a.b/c"
  // the dot at 2 precedes componentStart 5, so there is no extension, and ".hidden" has its dot at
  // 0, equal to componentStart.
  if (dot == std::string_view::npos || dot <= componentStart) return std::nullopt;
  return dot;
}

}  // namespace

std::string standardized(std::string_view path) {
  std::string result;
  result.reserve(path.size());
  for (const char character : path) {
    if (character == '/' && !result.empty() && result.back() == '/') continue;
    result += character;
  }
  // The size check keeps the root intact: "/" and "//" both end as "/", never as "".
  if (result.size() > 1 && result.back() == '/') result.pop_back();
  return result;
}

bool isAbsolutePath(std::string_view path) { return path.starts_with('/'); }

std::string lastPathComponent(std::string_view path) {
  const std::string folded = standardized(path);
  // Without this, the text after the last slash of the root would be "".
  if (folded == "/") return folded;
  return folded.substr(folded.rfind('/') + 1);  // npos + 1 == 0: the whole path
}

std::string pathExtension(std::string_view path) {
  const std::string folded = standardized(path);
  const std::optional<std::size_t> dot = extensionDot(folded);
  if (!dot) return {};
  return folded.substr(*dot + 1);
}

std::string appendingPathComponent(std::string_view path, std::string_view component) {
  // No separator is added to an empty base, so ("", "/a") stays absolute as "/a".
  if (path.empty()) return standardized(component);
  std::string joined(path);
  joined += '/';
  joined += component;
  return standardized(joined);
}

std::string deletingLastPathComponent(std::string_view path) {
  const std::string folded = standardized(path);
  const std::size_t slash = folded.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return folded.substr(0, slash);
}

std::string appendingPathExtension(std::string_view path, std::string_view extension) {
  std::string folded = standardized(path);
  // Nothing to put an extension on.
  if (folded.empty() || folded == "/") return folded;
  folded += '.';
  folded += extension;
  return folded;
}

std::string deletingPathExtension(std::string_view path) {
  const std::string folded = standardized(path);
  const std::optional<std::size_t> dot = extensionDot(folded);
  if (!dot) return folded;
  return folded.substr(0, *dot);
}

std::vector<std::string> pathComponents(std::string_view path) {
  const std::string folded = standardized(path);
  std::vector<std::string> components;
  std::size_t start = 0;
  // The root stands as its own component, and starting at 1 keeps the split below from producing
  // an empty first name.
  if (isAbsolutePath(folded)) {
    components.emplace_back("/");
    start = 1;
  }
  while (start < folded.size()) {
    // min turns npos into the end, so the last name runs to the end: "a/b" gives "a" (slash 1),
    // then "b" (slash 3), and start 4 ends the loop.
    const std::size_t slash = std::min(folded.find('/', start), folded.size());
    components.push_back(folded.substr(start, slash - start));
    start = slash + 1;
  }
  return components;
}

}  // namespace platform::path
