#pragma once

#include <string>
#include <string_view>

namespace platform {

// The text as one value of a URL's query: every byte but the unreserved characters
// (letters, digits, "-", ".", "_", "~") percent-escaped, so "c++", "AT&T" and "#1" arrive
// as written. Stateless; callable from any thread.
[[nodiscard]] std::string escapedQueryValue(std::string_view text);

}  // namespace platform
