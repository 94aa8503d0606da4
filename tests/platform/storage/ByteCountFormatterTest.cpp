/*
 * Checks that byte counts are written in decimal units of 1000. Kilobytes are rounded to whole
 * numbers, larger units keep one decimal, and a count of zero is written in words.
 */
#include "platform/storage/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace platform {
namespace {

TEST(ByteCountFormatterTest, FileCountStyle) {
  // The boundaries sit where rounding would reach 1000 of a unit. For example, 999,950,000 bytes
  // would read 1000.0 MB, so it moves up to 1 GB. The largest 64-bit count, about 1.84e19 bytes,
  // gives 18.4 EB.
  const struct {
    std::uint64_t byteCount;
    const char* text;
  } cases[] = {
      {0, "Zero KB"},
      {1, "1 byte"},
      {2, "2 bytes"},
      {999, "999 bytes"},
      {1000, "1 KB"},
      {1499, "1 KB"},
      {1500, "2 KB"},
      {999'499, "999 KB"},
      {999'500, "1 MB"},  // would round to 1000 KB
      {1'000'000, "1 MB"},
      {1'049'999, "1 MB"},
      {1'050'000, "1.1 MB"},
      {1'250'000, "1.3 MB"},
      {999'949'999, "999.9 MB"},
      {999'950'000, "1 GB"},
      {2'147'483'648, "2.1 GB"},
      {3'000'000'000, "3 GB"},
      {4'294'967'296, "4.3 GB"},
      {1'500'000'000'000, "1.5 TB"},
      {2'000'000'000'000'000, "2 PB"},
      {std::numeric_limits<std::uint64_t>::max(), "18.4 EB"},
  };
  for (const auto& [byteCount, text] : cases) {
    EXPECT_EQ(ByteCountFormatter::stringFromByteCount(byteCount), text) << byteCount;
  }
}

}  // namespace
}  // namespace platform
