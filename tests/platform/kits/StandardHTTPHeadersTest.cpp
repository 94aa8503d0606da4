/*
 * Tests the two functions that build the Accept-Language and User-Agent header values from plain
 * inputs, each against a table of expected strings.
 */
#include "platform/kits/StandardHTTPHeaders.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(StandardHTTPHeadersTest, AcceptLanguageListsSixLanguagesAtMostWithFallingQuality) {
  // Quality starts at 1 and falls by 0.1 per position; with eight languages, g and h fall past the
  // sixth place and are dropped.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"en"}, "en;q=1"},
      {{"en-GB", "fr"}, "en-GB;q=1, fr;q=0.9"},
      {{"a", "b", "c", "d", "e", "f", "g", "h"},
       "a;q=1, b;q=0.9, c;q=0.8, d;q=0.7, e;q=0.6, f;q=0.5"},
  };
  for (const auto& [languages, expected] : cases) {
    EXPECT_EQ(acceptLanguageHeaderValue(languages), expected) << expected;
  }
}

TEST(StandardHTTPHeadersTest, UserAgentNamesTheAppAndDeviceInPlainASCII) {
  // The parts are app name, version, device, system name, system version and scale. Characters
  // with an ASCII form are replaced by it, and the rest are dropped, as are bytes that are not
  // UTF-8. So a name made only of such characters leaves nothing before the slash. The scale is
  // printed to two decimals: 1.5 gives 1.50 and 1.005 gives 1.00.
  const std::pair<UserAgentParts, const char*> cases[] = {
      {{"vexmo", "1.0", "Phone", "Linux", "11.0", 1}, "vexmo/1.0 (Phone; Linux 11.0; Scale/1.00)"},
      {{"com.kavlinapps.vexmo", "2.3.1", "Tablet", "Linux", "11.0", 2},
       "com.kavlinapps.vexmo/2.3.1 (Tablet; Linux 11.0; Scale/2.00)"},
      {{"Vexm\xC3\xB6 \xC3\x86ther", "1\xE2\x80\x93" "2", "Ph\xC3\xB8ne", "Linux", "11.0", 1.5},
       "Vexmo AEther/1-2 (Phoene; Linux 11.0; Scale/1.50)"},
      {{"\xE6\x97\xA5\xE6\x9C\xAC", "1", "Phone", "Linux", "11.0", 1},
       "/1 (Phone; Linux 11.0; Scale/1.00)"},
      {{"bad\xFF" "bytes", "1", "Phone", "Linux", "11.0", 1.005},
       "badbytes/1 (Phone; Linux 11.0; Scale/1.00)"},
  };
  for (const auto& [parts, expected] : cases) {
    EXPECT_EQ(userAgentHeaderValue(parts), expected) << expected;
  }
}

}  // namespace
}  // namespace platform
