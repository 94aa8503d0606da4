/*
 * Stores a label's text and style and draws the text through the canvas. When the label is set to
 * adjust its font size, a one-line text that overflows its bounds is drawn in a smaller font.
 */
#include "platform/ui/Label.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/TextMetrics.h"

namespace platform {

void Label::setText(std::string text) {
  requireMainThread();
  // An unchanged text returns early, so setting the same string again keeps its font runs.
  if (text == text_) return;
  text_ = std::move(text);
  fontRuns_.clear();
}

void Label::setFont(Font font) {
  requireMainThread();
  font_ = font;
}

void Label::setFontRuns(std::vector<FontRun> runs) {
  requireMainThread();
  fontRuns_ = std::move(runs);
}

void Label::setTextColor(Color color) {
  requireMainThread();
  textColor_ = color;
}

void Label::setTextAlignment(TextAlignment alignment) {
  requireMainThread();
  textAlignment_ = alignment;
}

void Label::setLineBreakMode(LineBreakMode mode) {
  requireMainThread();
  lineBreakMode_ = mode;
}

void Label::setNumberOfLines(int lines) {
  requireMainThread();
  numberOfLines_ = lines;
}

void Label::draw(Canvas& canvas) const {
  View::draw(canvas);
  canvas.text(text_, bounds(), TextStyle{displayedFont(), textColor_, textAlignment_, numberOfLines_, lineBreakMode_, fontRuns_});
}

Font Label::displayedFont() const {
  if (!adjustsFontSizeToFitWidth_ || numberOfLines_ != 1 || bounds().width() <= 0) return font_;
  const double width = sizeOfText(text_, font_).width;
  if (width <= bounds().width()) return font_;
  Font smaller = font_;
  // Scales the point size by the ratio of the widths. A 17-point text measuring 300 in bounds 200
  // wide is drawn at 17 × 200 / 300 ≈ 11.33 points.
  smaller.pointSize = font_.pointSize * bounds().width() / width;
  return smaller;
}

}  // namespace platform
