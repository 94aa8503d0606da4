#include "platform/ui/TextField.h"

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/MainThread.h"

namespace platform {

void TextField::setText(std::string text) {
  ui_detail::assertMainThread();
  text_ = std::move(text);
}

void TextField::setPlaceholder(std::string placeholder) {
  ui_detail::assertMainThread();
  placeholder_ = std::move(placeholder);
}

void TextField::didBecomeFirstResponder() {
  NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
  NotificationCenter::defaultCenter().post(textDidEndEditingNotification, this);
}

std::string TextField::contentDescription() const { return text_.empty() ? placeholder_ : text_; }

}  // namespace platform
