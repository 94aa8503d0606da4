#include "platform/ui/Geometry.h"

#include <charconv>

namespace platform {

std::string describe(double number) {
  // Enough for the longest fixed-notation double (a subnormal needs about 330 characters).
  char buffer[400];
  // Adding zero turns -0 into 0.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number + 0.0, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

std::string describe(const Rect& rect) {
  return "{" + describe(rect.origin.x) + ", " + describe(rect.origin.y) + ", " +
         describe(rect.size.width) + ", " + describe(rect.size.height) + "}";
}

}  // namespace platform
