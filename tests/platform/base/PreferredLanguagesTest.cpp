/*
 * Checks that preferredLanguages reads LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, takes the
 * first that is set and not empty, and turns locale names into language tags.
 */
#include "platform/base/PreferredLanguages.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace platform {
namespace {

TEST(PreferredLanguagesTest, ComeFromTheFirstLocaleVariableSet) {
  struct Case {
    const char* language;
    const char* all;
    const char* messages;
    const char* lang;
    std::vector<std::string> expected;
  };
  // Codeset and modifier are dropped ("de_DE.UTF-8@euro" gives "de-DE") and the underscore becomes
  // a hyphen. LANGUAGE may list several names split by colons; empty names and names with spaces
  // or line breaks are skipped. C and POSIX give "en" and do not fall through to LANG, and "en" is
  // also the answer when nothing is set.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, nullptr, {"en"}},
      {nullptr, nullptr, nullptr, "en_GB.UTF-8", {"en-GB"}},
      {nullptr, nullptr, "pt_BR", "en_GB.UTF-8", {"pt-BR"}},
      {nullptr, "de_DE.UTF-8@euro", "pt_BR", "en_GB", {"de-DE"}},
      {"fr_CA:fr:en", "de_DE", nullptr, nullptr, {"fr-CA", "fr", "en"}},
      {"", nullptr, nullptr, "es_ES", {"es-ES"}},
      {nullptr, nullptr, nullptr, "C.UTF-8", {"en"}},
      {"POSIX:C", nullptr, nullptr, "es_ES", {"en"}},
      {"sr_RS@latin::it", nullptr, nullptr, nullptr, {"sr-RS", "it"}},
      {"en US:x\r\ny:nl", nullptr, nullptr, nullptr, {"nl"}},
  };
  for (const Case& testCase : cases) {
    const std::pair<const char*, const char*> variables[] = {{"LANGUAGE", testCase.language},
                                                             {"LC_ALL", testCase.all},
                                                             {"LC_MESSAGES", testCase.messages},
                                                             {"LANG", testCase.lang}};
    std::string row;
    // Variables a row leaves null are unset so nothing carries over from the row before; the row
    // text lists what was set, for the failure message.
    for (const auto& [name, value] : variables) {
      if (value) {
        setenv(name, value, 1);
        row += std::string(name) + "=" + value + " ";
      } else {
        unsetenv(name);
      }
    }
    EXPECT_EQ(preferredLanguages(), testCase.expected) << row;
  }
}

}  // namespace
}  // namespace platform
