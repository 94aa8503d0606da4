#pragma once

namespace platform {

// The system's typeface at a size in points, regular or bold. A plain value.
struct Font {
  enum class Weight { Regular, Bold };

  double pointSize = 17;
  Weight weight = Weight::Regular;

  [[nodiscard]] static constexpr Font systemFontOfSize(double size) { return Font{size, Weight::Regular}; }
  [[nodiscard]] static constexpr Font boldSystemFontOfSize(double size) { return Font{size, Weight::Bold}; }
  bool operator==(const Font&) const = default;
};

}  // namespace platform
