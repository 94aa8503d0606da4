#pragma once

#include <string_view>

// Private to platform/net: small pieces of HTTP's text syntax.
namespace platform::http {

// Without the spaces and tabs around it, as header field values are read.
[[nodiscard]] inline std::string_view trimmed(std::string_view text) {
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

}  // namespace platform::http
