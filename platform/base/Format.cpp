/*
 * Formats printf-style text into a std::string in two passes over the same arguments.
 */
#include "platform/base/Format.h"

#include <cstdarg>
#include <cstdio>

#include "platform/base/VFormat.h"

namespace platform {

namespace detail {

std::string vformat(const char* format, va_list arguments) {
  va_list measuring;
  // The measuring pass gets its own copy, since vsnprintf uses up a va_list.
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  // Zero means empty output and a negative count a formatting failure; both give an empty string.
  if (length <= 0) return {};

  // One extra byte for the terminator vsnprintf always writes.
  std::string result(static_cast<std::size_t>(length) + 1, '\0');
  va_list writing;
  va_copy(writing, arguments);
  std::vsnprintf(result.data(), result.size(), format, writing);
  va_end(writing);
  result.resize(static_cast<std::size_t>(length));
  return result;
}

}  // namespace detail

std::string format(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::string result = detail::vformat(format, arguments);
  va_end(arguments);
  return result;
}

}  // namespace platform
