#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Geometry.h"

namespace platform {

class Image;

enum class TextAlignment { Left, Center, Right };
// Where text too long for its line is cut, marked by an ellipsis.
enum class LineBreakMode { TruncatingTail, TruncatingHead, TruncatingMiddle };

// The font of the next `length` bytes of a text, for a text set in more than one font.
struct FontRun {
  std::size_t length = 0;
  Font font;
  bool operator==(const FontRun&) const = default;
};

// How a text is set in its rectangle: centred vertically, aligned across.
struct TextStyle {
  Font font;
  Color color = Color::black();
  TextAlignment alignment = TextAlignment::Left;
  // 1: one line, cut short with an ellipsis when too long; 0: as many lines as the text
  // needs, broken between words.
  int numberOfLines = 1;
  LineBreakMode lineBreakMode = LineBreakMode::TruncatingTail;
  // Fonts for the text's first bytes, run after run on one baseline; the rest is in `font`.
  std::vector<FontRun> fontRuns = {};

  bool operator==(const TextStyle&) const = default;
};

// What views draw into: a list of drawing commands, which the display replays onto the
// screen or into a picture. The draw calls take coordinates from the current origin (a view
// draws in its own coordinates); the commands keep them on the canvas (the window's
// coordinates), so a test can ask where something was drawn. Clipping and fading apply to
// everything drawn until the matching end(). Two canvases are equal when they would draw the
// same. A plain value; main thread.
class Canvas {
 public:
  struct Fill {
    Rect rect;
    Color color;
    double cornerRadius = 0;
    bool operator==(const Fill&) const = default;
  };
  // A border inside `rect`.
  struct Stroke {
    Rect rect;
    Color color;
    double lineWidth = 1;
    double cornerRadius = 0;
    bool operator==(const Stroke&) const = default;
  };
  struct Line {
    Point from;
    Point to;
    Color color;
    double width = 1;
    bool operator==(const Line&) const = default;
  };
  struct Text {
    Rect rect;
    std::string text;
    TextStyle style;
    bool operator==(const Text&) const = default;
  };
  // The image scaled to fill `rect`; with a tint, only its shape counts, in that colour.
  struct Picture {
    Rect rect;
    std::shared_ptr<const Image> image;
    std::optional<Color> tint;
    bool operator==(const Picture&) const = default;
  };
  struct BeginClip {
    Rect rect;
    bool operator==(const BeginClip&) const = default;
  };
  // Turns what is drawn until the matching end() by `angle` radians about `centre`.
  struct BeginRotation {
    Point centre;
    double angle = 0;
    bool operator==(const BeginRotation&) const = default;
  };
  struct BeginOpacity {
    double alpha = 1;
    bool operator==(const BeginOpacity&) const = default;
  };
  struct End {
    bool operator==(const End&) const = default;
  };
  using Command = std::variant<Fill, Stroke, Line, Text, Picture, BeginClip, BeginRotation, BeginOpacity, End>;

  void fill(Rect rect, Color color, double cornerRadius = 0);
  void stroke(Rect rect, Color color, double lineWidth, double cornerRadius = 0);
  void line(Point from, Point to, Color color, double width = 1);
  // Nothing for an empty text.
  void text(std::string text, Rect rect, const TextStyle& style);
  // Nothing for a null image.
  void image(std::shared_ptr<const Image> image, Rect rect, std::optional<Color> tint = std::nullopt);
  void beginClip(Rect rect);
  void beginOpacity(double alpha);
  void beginRotation(double angle, Point centre);
  // Ends the innermost clip, fade or turn.
  void end();
  // Draws again what `drawing` holds, as if its canvas coordinates were draw calls' from
  // `at`: how a picture of a view taken earlier is shown somewhere else.
  void draw(const Canvas& drawing, Point at);

  // Where the draw calls' (0, 0) lies on the canvas.
  [[nodiscard]] Point origin() const { return origin_; }
  void setOrigin(Point origin) { origin_ = origin; }
  // The canvas rectangle of `rect`, given from the current origin.
  [[nodiscard]] Rect onCanvas(Rect rect) const;

  [[nodiscard]] const std::vector<Command>& commands() const { return commands_; }

  // Asked by a drawing that changes with time (a transition under way): the display draws
  // again at its next frame.
  void requestNextFrame() { wantsNextFrame_ = true; }
  [[nodiscard]] bool wantsNextFrame() const { return wantsNextFrame_; }

  bool operator==(const Canvas& other) const { return commands_ == other.commands_; }

 private:
  std::vector<Command> commands_;
  Point origin_;
  bool wantsNextFrame_ = false;
};

}  // namespace platform
