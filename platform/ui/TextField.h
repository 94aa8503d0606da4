#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/Font.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace platform {

// When the field shows its button that empties it.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
// What the keyboard's Return key is titled while the field is edited.
enum class ReturnKeyType { Default, Done };

class TextField;

// Told of what a person does in a text field; every method may be left as it is.
class TextFieldDelegate {
 public:
  virtual ~TextFieldDelegate() = default;
  // Return was pressed while the field was being edited. A one-line field takes no line
  // break whatever the answer.
  virtual bool textFieldShouldReturn(TextField& /*textField*/) { return true; }
  // The field stopped being first responder.
  virtual void textFieldDidEndEditing(TextField& /*textField*/) {}
};

// A one-line text input: the text, a placeholder shown while the text is empty, and the
// first-responder state that a person typing into it gives it. The delegate is weak. Made
// with make<TextField>(). Main thread only.
class TextField : public View {
 public:
  // Posted with the field as object when it becomes, and when it stops being, first responder.
  static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
  static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";
  // Posted with the field as object after a person changed its text.
  static constexpr const char* textDidChangeNotification = "TextFieldTextDidChangeNotification";

  using View::View;

  [[nodiscard]] const std::string& text() const { return text_; }
  void setText(std::string text);
  [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  [[nodiscard]] Font font() const { return font_; }
  void setFont(Font font);
  [[nodiscard]] TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate);
  [[nodiscard]] TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  [[nodiscard]] ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type);

  // What the keyboard does as a person types: adds `text` at the end, or takes the last
  // character away (nothing on an empty field); either posts the change.
  void insertText(std::string_view text);
  void deleteBackward();
  // What the keyboard's Return key does while the field is first responder: asks the
  // delegate; nothing otherwise.
  void pressReturnKey();

  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
  // The text, or the placeholder while the text is empty.
  [[nodiscard]] std::string contentDescription() const override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFontOfSize(17);
  TextAlignment textAlignment_ = TextAlignment::Left;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::weak_ptr<TextFieldDelegate> delegate_;
};

}  // namespace platform
