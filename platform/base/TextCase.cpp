/*
 * Lower-cases text in one of two ways: byte by byte over ASCII letters when the text is pure ASCII
 * or not valid UTF-8, and through GLib's Unicode rules otherwise.
 */
#include "platform/base/TextCase.h"

#include <glib.h>

#include <algorithm>
#include <memory>

namespace platform::text {
namespace {

char asciiLower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

}  // namespace

std::string lowercaseString(std::string_view text) {
  // Most names are plain ASCII, which needs neither validation nor an allocation by GLib.
  if (isAscii(text) || !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), asciiLower);
    return lowered;
  }
  // g_utf8_strdown returns a newly allocated buffer, owned here and released with g_free; if it
  // returns null, the text comes back unchanged.
  const std::unique_ptr<gchar, decltype(&g_free)> lowered(
      g_utf8_strdown(text.data(), static_cast<gssize>(text.size())), g_free);
  return lowered ? std::string(lowered.get()) : std::string(text);
}

}  // namespace platform::text
