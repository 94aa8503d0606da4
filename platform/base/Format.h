#pragma once

#include <string>

namespace platform {

// printf-style formatting into a string.
[[nodiscard]] std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
