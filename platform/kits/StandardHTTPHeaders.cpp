#include "platform/kits/StandardHTTPHeaders.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <string_view>
#include <system_error>

namespace platform {
namespace {

constexpr std::size_t kMostLanguages = 6;

using OwnedText = std::unique_ptr<gchar, decltype(&g_free)>;

bool isASCII(char character) { return static_cast<unsigned char>(character) < 0x80; }

// to_chars writes as printf does in the C locale, whatever locale the process runs in.
std::string formatted(double number, std::chars_format form, int precision) {
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, number, form, precision);
  return std::string(buffer, written.ptr);
}

std::string asciiTransliterated(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), isASCII)) return std::string(text);
  // Invalid bytes become U+FFFD, which has no ASCII spelling and so goes.
  const OwnedText valid(g_utf8_make_valid(text.data(), static_cast<gssize>(text.size())), &g_free);
  std::string result;
  for (const gchar* character = valid.get(); *character; character = g_utf8_next_char(character)) {
    if (isASCII(*character)) {
      result += *character;
      continue;
    }
    const gchar* next = g_utf8_next_char(character);
    const std::string one(character, static_cast<std::size_t>(next - character));
    // The "C" locale keeps the spelling the same on every machine.
    const OwnedText spelled(g_str_to_ascii(one.c_str(), "C"), &g_free);
    // "?" is what it gives for a character it cannot spell.
    if (std::string_view(spelled.get()) != "?") result += spelled.get();
  }
  return result;
}

}  // namespace

std::string acceptLanguageHeaderValue(const std::vector<std::string>& languages) {
  std::string value;
  const std::size_t count = std::min(languages.size(), kMostLanguages);
  for (std::size_t index = 0; index < count; ++index) {
    if (index > 0) value += ", ";
    const double quality = static_cast<double>(10 - index) / 10;
    value += languages[index] + ";q=" + formatted(quality, std::chars_format::general, 1);
  }
  return value;
}

std::string userAgentHeaderValue(const UserAgentParts& parts) {
  return asciiTransliterated(parts.application + "/" + parts.version + " (" + parts.model + "; " +
                             parts.systemName + " " + parts.systemVersion + "; Scale/" +
                             formatted(parts.scale, std::chars_format::fixed, 2) + ")");
}

}  // namespace platform
