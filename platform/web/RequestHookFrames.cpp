/*
 * Builds and parses length-prefixed frames. frameOf sums the body size, writes it, then writes
 * each field's length and bytes through putLength. fieldsOf walks a body back into views without
 * copying.
 */
#include "platform/web/RequestHookFrames.h"

namespace platform::web_detail {
namespace {

// Writes the most significant byte first, and each cast keeps only the low 8 bits.
void putLength(std::string& bytes, std::uint32_t length) {
  bytes += static_cast<char>(length >> 24);
  bytes += static_cast<char>(length >> 16);
  bytes += static_cast<char>(length >> 8);
  bytes += static_cast<char>(length);
}

}  // namespace

std::uint32_t frameLength(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

std::string frameOf(const std::vector<std::string_view>& fields) {
  std::size_t bodySize = 0;
  // For example, the fields "send" and "x" give a body of 8 + 5 = 13 bytes and a frame of 17.
  for (const auto& field : fields) bodySize += 4 + field.size();
  std::string frame;
  frame.reserve(4 + bodySize);
  putLength(frame, static_cast<std::uint32_t>(bodySize));
  for (const auto& field : fields) {
    putLength(frame, static_cast<std::uint32_t>(field.size()));
    frame += field;
  }
  return frame;
}

std::optional<std::vector<std::string_view>> fieldsOf(std::string_view body) {
  std::vector<std::string_view> fields;
  while (!body.empty()) {
    // One to three leftover bytes cannot hold a length, so the body is refused.
    if (body.size() < 4) return std::nullopt;
    const std::uint32_t size = frameLength(body.data());
    body.remove_prefix(4);
    if (size > body.size()) return std::nullopt;
    fields.push_back(body.substr(0, size));
    body.remove_prefix(size);
  }
  // An empty body gives an empty list, not nullopt.
  return fields;
}

}  // namespace platform::web_detail
