#pragma once

#include <compare>
#include <cstddef>
#include <string>

namespace platform {

// A row of a table: its section and its row in that section. A plain value, ordered by
// section, then row.
struct IndexPath {
  std::size_t section = 0;
  std::size_t row = 0;

  auto operator<=>(const IndexPath&) const = default;
};

// "[0, 3]", for logs and failing tests.
[[nodiscard]] inline std::string describe(const IndexPath& indexPath) {
  return "[" + std::to_string(indexPath.section) + ", " + std::to_string(indexPath.row) + "]";
}

}  // namespace platform
