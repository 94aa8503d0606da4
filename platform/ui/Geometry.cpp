#include "platform/ui/Geometry.h"

#include <charconv>

namespace platform {

namespace {

std::string describeNumber(double number) {
  // Enough for the longest fixed-notation double (a subnormal needs about 330 characters).
  char buffer[400];
  // Adding zero turns -0 into 0.
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, number + 0.0, std::chars_format::fixed);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string describe(const Rect& rect) {
  return "{" + describeNumber(rect.origin.x) + ", " + describeNumber(rect.origin.y) + ", " +
         describeNumber(rect.size.width) + ", " + describeNumber(rect.size.height) + "}";
}

}  // namespace platform
