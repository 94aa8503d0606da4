/*
 * Percent-escapes a query value one byte at a time.
 */
#include "platform/base/QueryValue.h"

#include <cctype>

namespace platform {

std::string escapedQueryValue(std::string_view text) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string escaped;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      escaped += static_cast<char>(c);
    } else {
      // High nibble, then low nibble, so "&" (0x26) becomes "%26".
      escaped += {'%', digits[c >> 4], digits[c & 15]};
    }
  }
  return escaped;
}

}  // namespace platform
