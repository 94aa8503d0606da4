/*
 * Checks that UUIDString gives upper-case hex in 8-4-4-4-12 groups, with version digit 4 and
 * variant digit 8, 9, A or B, and that a copy compares equal while new identifiers all differ.
 */
#include "platform/base/UUID.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

namespace platform {
namespace {

TEST(UUIDTest, TextIsUpperCaseVersionFourWithTheStandardVariant) {
  const auto form = testing::MatchesRegex(
      "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  for (int index = 0; index < 100; ++index) ASSERT_THAT(UUID().UUIDString(), form);
}

TEST(UUIDTest, EveryNewIdentifierIsDifferent) {
  const UUID first;
  const UUID copy = first;
  EXPECT_EQ(copy, first);

  std::set<std::string> seen;
  // A set keeps one of each string, so a size below 10000 would mean a repeat.
  for (int index = 0; index < 10000; ++index) seen.insert(UUID().UUIDString());
  EXPECT_EQ(seen.size(), 10000u);
  EXPECT_FALSE(seen.contains(first.UUIDString()));
}

}  // namespace
}  // namespace platform
