#pragma once

#include <string>

#include "platform/ui/View.h"

namespace platform {

// A one-line text input: the text, a placeholder shown while the text is empty, and the
// first-responder state that a person typing into it gives it. Made with make<TextField>().
// Main thread only.
class TextField : public View {
 public:
  // Posted with the field as object when it becomes, and when it stops being, first responder.
  static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
  static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";

  using View::View;

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);
  [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);

  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
  // The text, or the placeholder while the text is empty.
  [[nodiscard]] std::string contentDescription() const override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  std::string text_;
  std::string placeholder_;
};

}  // namespace platform
