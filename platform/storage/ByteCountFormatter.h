#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The platform's byte-count text in its file count style: decimal units (1 KB = 1000 bytes),
// with these rules, each step taken only when the one before would show 1000 or more:
// - 0 bytes is "Zero KB"; 1 is "1 byte"; 2 to 999 are "N bytes".
// - Kilobytes are whole numbers, rounded half up: 1499 is "1 KB", 1500 "2 KB", 999 499
//   "999 KB".
// - MB, GB, TB, PB and EB carry one decimal, rounded half up and left out when it is 0:
//   999 500 is "1 MB", 1 250 000 "1.3 MB", 999 949 999 "999.9 MB", 3 000 000 000 "3 GB".
// No grouping separators are needed: no number shown reaches 1000. Stateless.
class ByteCountFormatter {
 public:
  [[nodiscard]] static std::string stringFromByteCount(std::uint64_t byteCount);
};

}  // namespace platform
