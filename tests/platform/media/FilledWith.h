/*
 * Checks a bitmap against one flat colour. isFilledWith first rejects a buffer whose byte count is
 * not width × height × 4. It then walks the pixels four bytes at a time as red, green, blue and
 * alpha, and fails on the first channel farther than the tolerance from the expected value, naming
 * that pixel's index and channel.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/media/Bitmap.h"

namespace platform {

struct Rgba {
  int red, green, blue, alpha;
};

inline constexpr Rgba opaqueRed{255, 0, 0, 255};
inline constexpr Rgba opaqueBlue{0, 0, 255, 255};

// Whether every pixel is `colour`, each channel within `tolerance` (JPEG is lossy).
inline testing::AssertionResult isFilledWith(const Bitmap& bitmap, Rgba colour, int tolerance) {
  // Widening the width to std::size_t first makes the whole product be computed in size_t.
  if (bitmap.pixels.size() != std::size_t{bitmap.width} * bitmap.height * 4) {
    return testing::AssertionFailure() << "holds " << bitmap.pixels.size() << " bytes for " << bitmap.width
                                       << " x " << bitmap.height << " pixels";
  }
  for (std::size_t offset = 0; offset < bitmap.pixels.size(); offset += 4) {
    const int expected[] = {colour.red, colour.green, colour.blue, colour.alpha};
    for (std::size_t channel = 0; channel < 4; ++channel) {
      const int actual = bitmap.pixels[offset + channel];
      if (std::abs(actual - expected[channel]) > tolerance) {
        return testing::AssertionFailure() << "pixel " << offset / 4 << " channel " << channel << " is " << actual
                                           << ", not " << expected[channel];
      }
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace platform
