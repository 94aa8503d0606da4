#pragma once

#include <string>

namespace platform {

// Points on the screen, as the layout counts them (not pixels). Plain values.
struct Point {
  double x = 0;
  double y = 0;
  bool operator==(const Point&) const = default;
};

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  Point origin;
  Size size;

  [[nodiscard]] static constexpr Rect make(double x, double y, double width, double height) {
    return Rect{Point{x, y}, Size{width, height}};
  }
  [[nodiscard]] constexpr double width() const { return size.width; }
  [[nodiscard]] constexpr double height() const { return size.height; }
  bool operator==(const Rect&) const = default;
};

struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  bool operator==(const EdgeInsets&) const = default;
};

// How a view is turned about its centre when drawn: the one transform views here take.
struct AffineTransform {
  double rotation = 0;  // radians, clockwise on the screen

  [[nodiscard]] static constexpr AffineTransform makeRotation(double angle) { return AffineTransform{angle}; }
  [[nodiscard]] constexpr bool isIdentity() const { return rotation == 0; }
  bool operator==(const AffineTransform&) const = default;
};

// "{0, 0, 375, 667}": each number in the fewest digits that read back the same, never in
// exponent notation ("{0.5, 20, 187.5, 49}").
[[nodiscard]] std::string describe(const Rect& rect);
// One number as describe(Rect) writes it: "187.5", "-50".
[[nodiscard]] std::string describe(double number);

}  // namespace platform
