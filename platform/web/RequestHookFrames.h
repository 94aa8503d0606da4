#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Private to platform/web: the frames of the request hook's socket, as the web processes'
// extension writes and reads them. A frame is a 4-byte big-endian length, then its fields,
// each a 4-byte big-endian length and its bytes.
namespace platform::web_detail {

// The length at the start of `bytes` (at least 4 of them).
[[nodiscard]] std::uint32_t frameLength(const char* bytes);
[[nodiscard]] std::string frameOf(const std::vector<std::string_view>& fields);
// The fields of a frame's body (what follows its length), as views into it; none when they
// do not fill it exactly.
[[nodiscard]] std::optional<std::vector<std::string_view>> fieldsOf(std::string_view body);

}  // namespace platform::web_detail
