/*
 * Checks that format fills printf-style directives, with %% giving one percent sign, and returns
 * the whole result even when it runs to thousands of characters.
 */
#include "platform/base/Format.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(FormatTest, FormatsShortAndLongOutputWhole) {
  EXPECT_EQ(format("%s", ""), "");
  EXPECT_EQ(format("Download Complete: %s (%d%%)", "a.zip", 100),
            "Download Complete: a.zip (100%)");

  // At 5000 characters the result is longer than a small fixed buffer would hold.
  const std::string longText(5000, 'x');
  const std::string formatted = format("%s-%d", longText.c_str(), 7);
  EXPECT_EQ(formatted, longText + "-7");
}

}  // namespace
}  // namespace platform
