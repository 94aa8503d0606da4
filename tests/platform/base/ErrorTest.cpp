/*
 * Checks that Error::localizedDescription returns the string stored under localizedDescriptionKey
 * in the user info, and otherwise falls back to the domain, the word "error" and the code.
 */
#include "platform/base/Error.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(ErrorTest, LocalizedDescriptionPrefersTheUserInfoText) {
  struct Case {
    const char* name;
    Dictionary userInfo;
    std::string expected;
  };
  // An empty string under the key is returned as it is, but a value that is not a string, such as
  // 42, counts as missing and gets the fallback.
  const Case cases[] = {
      {"text", {{Error::localizedDescriptionKey, "The request timed out."}},
       "The request timed out."},
      {"empty text", {{Error::localizedDescriptionKey, ""}}, ""},
      {"not a string", {{Error::localizedDescriptionKey, 42}}, "VexmoNetworkDomain error -1001"},
      {"other keys only", {{"Reason", "timeout"}}, "VexmoNetworkDomain error -1001"},
      {"no user info", {}, "VexmoNetworkDomain error -1001"},
  };
  for (const Case& testCase : cases) {
    const Error error{"VexmoNetworkDomain", -1001, testCase.userInfo};
    EXPECT_EQ(error.localizedDescription(), testCase.expected) << testCase.name;
  }
}

}  // namespace
}  // namespace platform
