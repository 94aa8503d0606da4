#include "platform/ui/TextField.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"

namespace platform {

void TextField::setText(std::string text) {
  requireMainThread();
  text_ = std::move(text);
}

void TextField::setPlaceholder(std::string placeholder) {
  requireMainThread();
  placeholder_ = std::move(placeholder);
}

void TextField::setFont(Font font) {
  requireMainThread();
  font_ = font;
}

void TextField::setTextAlignment(TextAlignment alignment) {
  requireMainThread();
  textAlignment_ = alignment;
}

void TextField::setDelegate(std::weak_ptr<TextFieldDelegate> delegate) {
  requireMainThread();
  delegate_ = std::move(delegate);
}

void TextField::setClearButtonMode(TextFieldViewMode mode) {
  requireMainThread();
  clearButtonMode_ = mode;
}

void TextField::setReturnKeyType(ReturnKeyType type) {
  requireMainThread();
  returnKeyType_ = type;
}

void TextField::insertText(std::string_view text) {
  requireMainThread();
  text_ += text;
  NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
}

void TextField::deleteBackward() {
  requireMainThread();
  if (text_.empty()) return;
  // A whole UTF-8 character: its continuation bytes, then its lead byte.
  while (text_.size() > 1 && (static_cast<unsigned char>(text_.back()) & 0xC0) == 0x80) text_.pop_back();
  text_.pop_back();
  NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
}

void TextField::pressReturnKey() {
  requireMainThread();
  if (!isFirstResponder()) return;
  if (const auto delegate = delegate_.lock()) (void)delegate->textFieldShouldReturn(*this);
}

void TextField::didBecomeFirstResponder() {
  NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
  if (const auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(textDidEndEditingNotification, this);
}

std::string TextField::contentDescription() const { return text_.empty() ? placeholder_ : text_; }

}  // namespace platform
