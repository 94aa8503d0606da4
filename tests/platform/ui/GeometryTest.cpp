/*
 * Checks that describe prints a rect as its four numbers in braces, with trailing zeros dropped,
 * -0 written as 0, 1e6 as 1000000 and 1e-3 as 0.001.
 */
#include "platform/ui/Geometry.h"

#include <gtest/gtest.h>

namespace {

TEST(Geometry, DescribeWritesEachNumberInItsShortestPlainForm) {
  const struct {
    platform::Rect rect;
    const char* expected;
  } rows[] = {
      {platform::Rect::make(0, 0, 375, 667), "{0, 0, 375, 667}"},
      {platform::Rect::make(0.5, -20, 187.5, 0.1), "{0.5, -20, 187.5, 0.1}"},
      {platform::Rect::make(-0.0, 1e6, 1e-3, 2.25), "{0, 1000000, 0.001, 2.25}"},
  };
  for (const auto& row : rows) EXPECT_EQ(platform::describe(row.rect), row.expected);
}

}  // namespace
