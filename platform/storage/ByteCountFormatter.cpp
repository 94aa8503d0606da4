/*
 * Turns a byte count into short text, choosing the unit by trying each larger one while the
 * rounded value would show 1000 or more.
 */
#include "platform/storage/ByteCountFormatter.h"

#include <iterator>

#include "platform/base/Format.h"

namespace platform {
namespace {

// count / divisor, rounded half up, without overflowing near the top of the range.
std::uint64_t roundedQuotient(std::uint64_t count, std::uint64_t divisor) {
  const std::uint64_t remainder = count % divisor;
  // Tests 2 × remainder ≥ divisor without the multiplication, which could overflow: 1500 / 1000
  // leaves 500 ≥ 500 and gives 2, while 1499 leaves 499 < 501 and gives 1.
  return count / divisor + (remainder >= divisor - remainder ? 1 : 0);
}

}  // namespace

std::string ByteCountFormatter::stringFromByteCount(std::uint64_t byteCount) {
  if (byteCount == 0) return "Zero KB";
  if (byteCount == 1) return "1 byte";
  if (byteCount < 1000) return format("%llu bytes", static_cast<unsigned long long>(byteCount));
  const std::uint64_t kilobytes = roundedQuotient(byteCount, 1000);
  if (kilobytes < 1000) return format("%llu KB", static_cast<unsigned long long>(kilobytes));

  static constexpr const char* units[] = {"MB", "GB", "TB", "PB", "EB"};
  // A tenth of a megabyte. For 999 949 999 this gives 9999 tenths, below 10 000, so the result is
  // "999.9 MB"; 3 000 000 000 gives 30 000, so the loop moves to GB and 30 tenths make "3 GB".
  std::uint64_t tenthOfUnit = 100'000;
  std::size_t unit = 0;
  // The largest count is 18.4 EB, so EB needs no further step.
  while (unit + 1 < std::size(units) && roundedQuotient(byteCount, tenthOfUnit) >= 10'000) {
    tenthOfUnit *= 1000;
    ++unit;
  }
  const std::uint64_t tenths = roundedQuotient(byteCount, tenthOfUnit);
  const auto whole = static_cast<unsigned long long>(tenths / 10);
  const auto tenth = static_cast<unsigned long long>(tenths % 10);
  return tenth == 0 ? format("%llu %s", whole, units[unit])
                    : format("%llu.%llu %s", whole, tenth, units[unit]);
}

}  // namespace platform
