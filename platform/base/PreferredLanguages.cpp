/*
 * Turns the locale environment into language tags. The first non-empty variable is split on ":",
 * and each entry is cut at its codeset or modifier and has its "_" turned into "-". Entries left
 * empty, equal to "C" or "POSIX", or made of anything other than tag characters are dropped.
 */
#include "platform/base/PreferredLanguages.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string_view>

namespace platform {
namespace {

bool isTagCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '-';
}

// "en_GB.UTF-8" -> "en-GB"; none for "C", "POSIX" and text that is no tag.
std::optional<std::string> languageTag(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  std::replace(tag.begin(), tag.end(), '_', '-');
  if (!std::all_of(tag.begin(), tag.end(), isTagCharacter)) return std::nullopt;
  return tag;
}

}  // namespace

std::vector<std::string> preferredLanguages() {
  std::string_view setting;
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    // Only this first non-empty variable is read, even when every entry in it is skipped later:
    // LANGUAGE="C" with LANG="fr_FR" gives {"en"}.
    if (value && *value) {
      setting = value;
      break;
    }
  }

  std::vector<std::string> languages;
  while (!setting.empty()) {
    const std::size_t colon = setting.find(':');
    if (auto tag = languageTag(setting.substr(0, colon))) languages.push_back(std::move(*tag));
    // An entry with no ":" after it is the last one; "a::b" yields an empty middle entry, which
    // languageTag refuses.
    setting = colon == std::string_view::npos ? std::string_view() : setting.substr(colon + 1);
  }
  if (languages.empty()) languages.emplace_back("en");
  return languages;
}

}  // namespace platform
