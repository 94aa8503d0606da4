#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// The text with its letters in lower case: by Unicode's rules for valid UTF-8 ("É" becomes
// "é"), else byte by byte for the ASCII letters alone, the other bytes kept as they are.
// Stateless; callable from any thread.
[[nodiscard]] std::string lowercaseString(std::string_view text);

}  // namespace platform::text
