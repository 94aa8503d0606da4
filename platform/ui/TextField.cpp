/*
 * Keeps the field's text with a caret and an anchor, both UTF-8 byte offsets, and the span between
 * them is the selection. Typing, deleting, cutting and the clear button all go through
 * replaceSelection(), which posts the change notification. Drawing and tap hit-testing share one
 * geometry: textArea() trims the bounds for the border and the clear button, textStart() scrolls
 * or aligns the text within that area, and sizeOfText() measures widths. Becoming first responder
 * puts the caret at the end, and resigning collapses the selection and tells the delegate.
 */
#include "platform/ui/TextField.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/Palette.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextMetrics.h"
#include "platform/ui/Touch.h"

namespace platform {

namespace {

// A byte of the form 10xxxxxx continues a UTF-8 character rather than starting one.
bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Steps back over continuation bytes to the start of the character before position, and 0 stays 0.
// Example: with a two-byte character at bytes 1 and 2, going back from 3 lands on 1.
std::size_t previousCharacter(const std::string& text, std::size_t position) {
  if (position == 0) return 0;
  do {
    --position;
  } while (position > 0 && isContinuationByte(text[position]));
  return position;
}

// Steps past the byte at position and any continuation bytes after it; at or past the end it
// returns the size.
std::size_t nextCharacter(const std::string& text, std::size_t position) {
  if (position >= text.size()) return text.size();
  do {
    ++position;
  } while (position < text.size() && isContinuationByte(text[position]));
  return position;
}

// What a one-line field can hold: line breaks and tabs become spaces, other control
// characters go.
std::string singleLine(std::string_view text) {
  std::string line;
  for (const char byte : text) {
    // Bytes from 0x80 up pass unchanged, so multi-byte characters stay whole; only ASCII control
    // bytes and 0x7F are dropped.
    const auto code = static_cast<unsigned char>(byte);
    if (byte == '\n' || byte == '\r' || byte == '\t') {
      line += ' ';
    } else if (code >= 0x20 && code != 0x7F) {
      line += byte;
    }
  }
  return line;
}

constexpr double caretWidth = 2;
// The text's distance from a rounded border.
constexpr double borderInset = 7;

}  // namespace

// Posts no change; caret and anchor both go to the end, which also clears any selection.
void TextField::setText(std::string text) {
  requireMainThread();
  text_ = std::move(text);
  caret_ = anchor_ = text_.size();
}

void TextField::setPlaceholder(std::string placeholder) {
  requireMainThread();
  placeholder_ = std::move(placeholder);
}

void TextField::setFont(Font font) {
  requireMainThread();
  font_ = font;
}

void TextField::setTextColor(Color color) {
  requireMainThread();
  textColor_ = color;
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

// The delegate's answer is discarded, since the field never inserts a line break.
void TextField::pressReturnKey() {
  requireMainThread();
  if (!isFirstResponder()) return;
  if (const auto delegate = delegate_.lock()) (void)delegate->textFieldShouldReturn(*this);
}

void TextField::setBorderStyle(TextFieldBorderStyle style) {
  requireMainThread();
  borderStyle_ = style;
}

TextField::Range TextField::selectedRange() const {
  // The caret may sit before or after the anchor (Shift with Left selects backwards), so the
  // smaller of the two starts the range. Example: caret 2 and anchor 5 give location 2, length 3.
  const auto [start, end] = std::minmax(caret_, anchor_);
  return Range{start, end - start};
}

void TextField::didBecomeFirstResponder() {
  caret_ = anchor_ = text_.size();
  NotificationCenter::defaultCenter().post(textDidBeginEditingNotification, this);
}

void TextField::didResignFirstResponder() {
  // Collapses the selection onto the caret before the delegate and observers hear of the end of
  // editing.
  anchor_ = caret_;
  if (const auto delegate = delegate_.lock()) delegate->textFieldDidEndEditing(*this);
  NotificationCenter::defaultCenter().post(textDidEndEditingNotification, this);
}

std::string TextField::contentDescription() const { return text_.empty() ? placeholder_ : text_; }

double TextField::widthOfTextBefore(std::size_t position) const {
  return sizeOfText(std::string_view(text_).substr(0, position), font_).width;
}

// Returns none while the text is empty, whatever the mode; otherwise the mode is weighed against
// first-responder state. The button is a 19-point square, 6 points in from the right edge and
// centred vertically.
std::optional<Rect> TextField::clearButtonRect() const {
  if (text_.empty()) return std::nullopt;
  const bool editing = isFirstResponder();
  switch (clearButtonMode_) {
    case TextFieldViewMode::Never:
      return std::nullopt;
    case TextFieldViewMode::WhileEditing:
      if (!editing) return std::nullopt;
      break;
    case TextFieldViewMode::UnlessEditing:
      if (editing) return std::nullopt;
      break;
    case TextFieldViewMode::Always:
      break;
  }
  constexpr double side = 19;
  return Rect::make(bounds().width() - side - 6, (bounds().height() - side) / 2, side, side);
}

Rect TextField::textArea() const {
  Rect area = bounds();
  if (borderStyle_ == TextFieldBorderStyle::RoundedRect) {
    area = Rect::make(borderInset, 0, std::max(0.0, area.width() - 2 * borderInset), area.height());
  }
  if (const auto button = clearButtonRect()) {
    // The text stops 6 points short of the clear button, and the max with 0 keeps a narrow field
    // from getting a negative width.
    area.size.width = std::max(0.0, std::min(area.width(), button->origin.x - 6 - area.origin.x));
  }
  return area;
}

double TextField::textStart() const {
  const Rect area = textArea();
  const double room = area.width() - caretWidth;
  const double width = widthOfTextBefore(text_.size());
  // Example: with room 100 and text 150 wide, a caret after 130 points of text gives start = x +
  // min(0, 100 − 130) = x − 30, which puts the caret at the right edge. A caret within the first
  // 100 points, or a field that is not editing, keeps start at x.
  if (width > room) {
    // Too long to show whole: from its start, or far enough left that the caret shows.
    return area.origin.x + (isFirstResponder() ? std::min(0.0, room - widthOfTextBefore(caret_)) : 0);
  }
  switch (textAlignment_) {
    case TextAlignment::Left:
      return area.origin.x;
    case TextAlignment::Center:
      return area.origin.x + (room - width) / 2;
    case TextAlignment::Right:
      return area.origin.x + room - width;
  }
  return area.origin.x;
}

// Tries every character boundary from 0 to the end and keeps the one whose offset from textStart()
// lies closest to x. On a tie the earlier boundary wins, because only a strictly smaller distance
// replaces it.
std::size_t TextField::positionNearest(double x) const {
  const double start = textStart();
  std::size_t nearest = 0;
  double nearestDistance = std::abs(x - start);
  for (std::size_t position = 0; position < text_.size();) {
    position = nextCharacter(text_, position);
    const double distance = std::abs(x - start - widthOfTextBefore(position));
    if (distance < nearestDistance) {
      nearest = position;
      nearestDistance = distance;
    }
  }
  return nearest;
}

void TextField::draw(Canvas& canvas) const {
  View::draw(canvas);
  if (borderStyle_ == TextFieldBorderStyle::RoundedRect) {
    canvas.fill(bounds(), Color::white(), 5);
    canvas.stroke(bounds(), palette::separator, 0.5, 5);
  }
  const Rect area = textArea();
  canvas.beginClip(area);
  // The placeholder shows for empty text even while editing. Non-empty text is drawn aligned here
  // only when not editing; while editing it is drawn below, from textStart().
  if (text_.empty()) {
    canvas.text(placeholder_, area, TextStyle{font_, palette::placeholder, textAlignment_});
  } else if (!isFirstResponder()) {
    canvas.text(text_, area, TextStyle{font_, textColor_, textAlignment_});
  }
  if (isFirstResponder()) {
    const double start = textStart();
    // Measuring an empty string yields the font's line height with zero width.
    const double lineHeight = sizeOfText("", font_).height;
    const double top = (area.height() - lineHeight) / 2;
    const Range selection = selectedRange();
    if (selection.length > 0) {
      const double from = start + widthOfTextBefore(selection.location);
      const double to = start + widthOfTextBefore(selection.location + selection.length);
      canvas.fill(Rect::make(from, top, to - from, lineHeight), palette::textSelection);
    }
    // Laid out from its start while editing, so the caret and selection sit where measured;
    // one pixel wider than measured keeps it from being cut short.
    const double width = widthOfTextBefore(text_.size());
    canvas.text(text_, Rect::make(start, 0, width + 1, area.height()), TextStyle{font_, textColor_});
    if (selection.length == 0) {
      canvas.fill(Rect::make(start + widthOfTextBefore(caret_), top, caretWidth, lineHeight), tintColor());
    }
  }
  canvas.end();
  if (const auto button = clearButtonRect()) {
    canvas.fill(*button, palette::clearButton, button->width() / 2);
    // Each arm of the cross starts 32% of the side in from a corner, which is about 6 points for
    // the 19-point button.
    const double inset = button->width() * 0.32;
    const Point from{button->origin.x + inset, button->origin.y + inset};
    const Point to{button->origin.x + button->width() - inset, button->origin.y + button->height() - inset};
    canvas.line(from, to, Color::white(), 1.5);
    canvas.line(Point{from.x, to.y}, Point{to.x, from.y}, Color::white(), 1.5);
  }
}

// The field keeps its touches: a tap on it is not the row's or the screen's behind it.
void TextField::touchesBegan(const Touch& /*touch*/) {}

void TextField::touchesMoved(const Touch& /*touch*/) {}

void TextField::touchesCancelled(const Touch& /*touch*/) {}

void TextField::touchesEnded(const Touch& touch) {
  const Point point = convertPointFromView(touch.locationInWindow, nullptr);
  if (!pointInside(point)) return;
  // The clear button's place reaches to the right edge.
  if (const auto button = clearButtonRect(); button && point.x >= button->origin.x - 6) {
    anchor_ = 0;
    caret_ = text_.size();
    deleteBackward();
    return;
  }
  // The first tap only starts editing, so the caret stays at the end where
  // didBecomeFirstResponder() put it; only later taps move the caret.
  if (!isFirstResponder()) {
    (void)becomeFirstResponder();
    return;
  }
  moveCaretTo(positionNearest(point.x), false);
}

void TextField::moveCaretTo(std::size_t position, bool extend) {
  caret_ = std::min(position, text_.size());
  if (!extend) anchor_ = caret_;
}

void TextField::insertText(std::string_view text) {
  requireMainThread();
  replaceSelection(singleLine(text));
}

void TextField::deleteBackward() {
  requireMainThread();
  // With no selection, the anchor moves back one character so that the replacement removes it. At
  // the start of the text the range stays empty and nothing changes.
  if (selectedRange().length == 0) anchor_ = previousCharacter(text_, caret_);
  replaceSelection("");
}

void TextField::replaceSelection(const std::string& text) {
  const Range selection = selectedRange();
  // An empty selection replaced by nothing is no change, so no notification is posted.
  if (selection.length == 0 && text.empty()) return;
  text_.replace(selection.location, selection.length, text);
  caret_ = anchor_ = selection.location + text.size();
  NotificationCenter::defaultCenter().post(textDidChangeNotification, this);
}

void TextField::copySelection() const {
  const Range selection = selectedRange();
  if (selection.length == 0) return;
  Pasteboard::generalPasteboard()->setString(text_.substr(selection.location, selection.length));
}

void TextField::keyPressed(const KeyPress& press) {
  requireMainThread();
  if (!isFirstResponder()) return;
  const Range selection = selectedRange();
  switch (press.key) {
    case Key::Character:
      if (!press.control) {
        insertText(press.text);
      } else if (press.text == "a" || press.text == "A") {
        anchor_ = 0;
        caret_ = text_.size();
      } else if (press.text == "c" || press.text == "C") {
        copySelection();
      } else if (press.text == "x" || press.text == "X") {
        copySelection();
        replaceSelection("");
      } else if (press.text == "v" || press.text == "V") {
        if (const auto pasted = Pasteboard::generalPasteboard()->string()) insertText(*pasted);
      }
      return;
    case Key::Return:
      pressReturnKey();
      return;
    case Key::Backspace:
      deleteBackward();
      return;
    case Key::Delete:
      // Forward delete: with no selection, the anchor moves past the next character, so the
      // character after the caret is the one removed.
      if (selection.length == 0) anchor_ = nextCharacter(text_, caret_);
      replaceSelection("");
      return;
    case Key::Left:
      // Without Shift, an existing selection collapses to its start instead of the caret moving a
      // character; Right likewise collapses to the selection's end.
      if (!press.shift && selection.length > 0) return moveCaretTo(selection.location, false);
      return moveCaretTo(previousCharacter(text_, caret_), press.shift);
    case Key::Right:
      if (!press.shift && selection.length > 0) return moveCaretTo(selection.location + selection.length, false);
      return moveCaretTo(nextCharacter(text_, caret_), press.shift);
    case Key::Home:
      return moveCaretTo(0, press.shift);
    case Key::End:
      return moveCaretTo(text_.size(), press.shift);
    case Key::Escape:
      return;
  }
}

}  // namespace platform
