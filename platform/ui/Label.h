#pragma once

#include <string>
#include <vector>

#include "platform/ui/Canvas.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

// A line of text that the person reads. Made with make<Label>(frame). Main thread only.
class Label : public View {
 public:
  using View::View;

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);
  [[nodiscard]] Font font() const { return font_; }
  void setFont(Font font);
  // Fonts for the first parts of the text, the rest staying in the label's font; a new
  // text drops them.
  [[nodiscard]] const std::vector<FontRun>& fontRuns() const { return fontRuns_; }
  void setFontRuns(std::vector<FontRun> runs);
  [[nodiscard]] Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  [[nodiscard]] TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  // The most lines the text is set in, broken between words; 0: as many as it needs.
  [[nodiscard]] int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);

  // Whether the font shrinks for a text too wide for the label; false by default.
  [[nodiscard]] bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }

  // The text.
  [[nodiscard]] std::string contentDescription() const override { return text_; }
  // The text in its lines across the bounds, centred down them.
  void draw(Canvas& canvas) const override;
  // The font the text is drawn in: the label's, made smaller for a one-line text too wide
  // for the bounds while the label adjusts its font size.
  [[nodiscard]] Font displayedFont() const;

 private:
  std::string text_;
  Font font_;
  std::vector<FontRun> fontRuns_;
  Color textColor_ = Color::black();
  TextAlignment textAlignment_ = TextAlignment::Left;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
  int numberOfLines_ = 1;
  bool adjustsFontSizeToFitWidth_ = false;
};

}  // namespace platform
