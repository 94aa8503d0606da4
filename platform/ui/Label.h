#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace platform {

enum class TextAlignment { Left, Center, Right };
// Where text too long for its line is cut, marked by an ellipsis.
enum class LineBreakMode { TruncatingTail, TruncatingHead, TruncatingMiddle };

// A line of text that the person reads. Made with make<Label>(frame). Main thread only.
class Label : public View {
 public:
  using View::View;

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);
  [[nodiscard]] Font font() const { return font_; }
  void setFont(Font font);
  [[nodiscard]] Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  [[nodiscard]] TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);

  // Whether the font shrinks for a text too wide for the label; false by default.
  [[nodiscard]] bool adjustsFontSizeToFitWidth() const { return adjustsFontSizeToFitWidth_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts) { adjustsFontSizeToFitWidth_ = adjusts; }

  // The text.
  [[nodiscard]] std::string contentDescription() const override { return text_; }

 private:
  std::string text_;
  Font font_;
  Color textColor_ = Color::black();
  TextAlignment textAlignment_ = TextAlignment::Left;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncatingTail;
  bool adjustsFontSizeToFitWidth_ = false;
};

}  // namespace platform
