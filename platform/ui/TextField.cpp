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

void TextField::didBecomeFirstResponder() {
  NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
  NotificationCenter::defaultCenter().post(textDidEndEditingNotification, this);
}

std::string TextField::contentDescription() const { return text_.empty() ? placeholder_ : text_; }

}  // namespace platform
