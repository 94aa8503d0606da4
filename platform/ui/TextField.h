#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Canvas.h"
#include "platform/ui/View.h"

namespace platform {

class TextField;

// When the field shows its button that empties it.
enum class TextFieldViewMode { Never, WhileEditing, UnlessEditing, Always };
// RoundedRect: a white box with a thin grey rounded border, the text inset in it.
enum class TextFieldBorderStyle { None, RoundedRect };
// What the keyboard's Return key is titled while the field is edited.
enum class ReturnKeyType { Default, Done, Go };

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
// first-responder state that a person typing into it gives it. A tap starts editing, with
// the caret at the end, or moves the caret; while editing it takes typed text, the editing
// keys (with Shift to select), Control with A, C, X and V (select all, copy, cut and paste
// through the general pasteboard) and Return, which it reports to its delegate. Positions
// in the text are UTF-8 byte offsets, always between characters. The delegate is weak.
// Made with make<TextField>(). Main thread only.
class TextField : public View {
 public:
  // Posted with the field as object when it becomes, and when it stops being, first responder.
  static constexpr const char* textDidBeginEditingNotification = "TextFieldTextDidBeginEditingNotification";
  static constexpr const char* textDidEndEditingNotification = "TextFieldTextDidEndEditingNotification";
  // Posted with the field as object after a person changed its text (not on setText()).
  static constexpr const char* textDidChangeNotification = "TextFieldTextDidChangeNotification";

  using View::View;

  [[nodiscard]] const std::string& text() const { return text_; }
  // Puts the caret at the end.
  void setText(std::string text);
  [[nodiscard]] const std::string& placeholder() const { return placeholder_; }
  void setPlaceholder(std::string placeholder);
  [[nodiscard]] Font font() const { return font_; }
  void setFont(Font font);
  [[nodiscard]] Color textColor() const { return textColor_; }
  void setTextColor(Color color);
  [[nodiscard]] TextAlignment textAlignment() const { return textAlignment_; }
  void setTextAlignment(TextAlignment alignment);
  [[nodiscard]] std::weak_ptr<TextFieldDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<TextFieldDelegate> delegate);
  // The clear button shows at the right, while there is text; a tap on it empties the field
  // and posts the change.
  [[nodiscard]] TextFieldViewMode clearButtonMode() const { return clearButtonMode_; }
  void setClearButtonMode(TextFieldViewMode mode);
  [[nodiscard]] TextFieldBorderStyle borderStyle() const { return borderStyle_; }
  void setBorderStyle(TextFieldBorderStyle style);
  [[nodiscard]] ReturnKeyType returnKeyType() const { return returnKeyType_; }
  void setReturnKeyType(ReturnKeyType type);

  // The selected part of the text; empty at the caret.
  struct Range {
    std::size_t location = 0;
    std::size_t length = 0;
    bool operator==(const Range&) const = default;
  };
  [[nodiscard]] Range selectedRange() const;

  // What the keyboard does as a person types: `text` takes the selection's place (line
  // breaks become spaces), or the selection, else the character before the caret, goes
  // (nothing at the start); either posts a change it made.
  void insertText(std::string_view text);
  void deleteBackward();
  // What the keyboard's Return key does while the field is first responder: asks the
  // delegate; nothing otherwise.
  void pressReturnKey();

  [[nodiscard]] bool canBecomeFirstResponder() const override { return true; }
  // The text, or the placeholder while the text is empty.
  [[nodiscard]] std::string contentDescription() const override;

  // The text (or the placeholder, dimmed), and while editing the caret or the selection.
  void draw(Canvas& canvas) const override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;
  void keyPressed(const KeyPress& press) override;

 protected:
  void didBecomeFirstResponder() override;
  void didResignFirstResponder() override;

 private:
  // Where the clear button shows; none while it does not.
  [[nodiscard]] std::optional<Rect> clearButtonRect() const;
  // The bounds less the border's inset and the clear button's place.
  [[nodiscard]] Rect textArea() const;
  // Where the text starts across the field, scrolled so that the caret shows.
  [[nodiscard]] double textStart() const;
  [[nodiscard]] double widthOfTextBefore(std::size_t position) const;
  // The position between characters nearest to `x`, in the field's coordinates.
  [[nodiscard]] std::size_t positionNearest(double x) const;
  // Moves the caret; the selection's other end stays when `extend` (Shift held).
  void moveCaretTo(std::size_t position, bool extend);
  // What typing does: the selection gives way to `text`, and the caret follows it.
  void replaceSelection(const std::string& text);
  void copySelection() const;

  std::string text_;
  std::string placeholder_;
  Font font_ = Font::systemFontOfSize(17);
  Color textColor_ = Color::black();
  TextAlignment textAlignment_ = TextAlignment::Left;
  TextFieldViewMode clearButtonMode_ = TextFieldViewMode::Never;
  TextFieldBorderStyle borderStyle_ = TextFieldBorderStyle::None;
  ReturnKeyType returnKeyType_ = ReturnKeyType::Default;
  std::weak_ptr<TextFieldDelegate> delegate_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;  // the selection's other end; the caret's own place when none
};

}  // namespace platform
