#include "platform/ui/Label.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

void Label::setText(std::string text) {
  requireMainThread();
  text_ = std::move(text);
}

void Label::setFont(Font font) {
  requireMainThread();
  font_ = font;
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
  canvas.text(text_, bounds(), TextStyle{font_, textColor_, textAlignment_, numberOfLines_, lineBreakMode_});
}

}  // namespace platform
