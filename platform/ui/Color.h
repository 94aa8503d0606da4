#pragma once

namespace platform {

// A colour: red, green, blue and opacity, each from 0 to 1. A plain value; the default is
// clear.
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  [[nodiscard]] static constexpr Color white() { return Color{1, 1, 1, 1}; }
  [[nodiscard]] static constexpr Color black() { return Color{0, 0, 0, 1}; }
  [[nodiscard]] static constexpr Color clear() { return Color{0, 0, 0, 0}; }
  // The same colour with another opacity.
  [[nodiscard]] constexpr Color colorWithAlphaComponent(double opacity) const { return Color{red, green, blue, opacity}; }
  bool operator==(const Color&) const = default;
};

}  // namespace platform
