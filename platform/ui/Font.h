#pragma once

namespace platform {

// The system's typeface at a size in points. A plain value.
struct Font {
  double pointSize = 17;

  [[nodiscard]] static constexpr Font systemFontOfSize(double size) { return Font{size}; }
  bool operator==(const Font&) const = default;
};

}  // namespace platform
