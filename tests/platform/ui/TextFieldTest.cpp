/*
 * Exercises TextField through a real Window: first-responder changes and the begin and end editing
 * notifications they post, the placeholder fallback, and editing both by direct calls and by key
 * presses sent to the window. EditingTest puts a field holding multi-byte text into the window as
 * first responder. Its table-driven test replays key sequences from a reset text and compares the
 * text and the byte-based selected range. Notification tests count posts through observers on the
 * default NotificationCenter; an observer given field.get() as object takes only the field's
 * posts, and one given nullptr takes every sender.
 */
#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"

namespace {

// Each test gets a 375x667 window and two fields that start outside it; a field must be added to
// the window before it can become first responder.
class TextFieldTest : public testing::Test {
 protected:
  std::shared_ptr<platform::Window> window =
      platform::make<platform::Window>(platform::Rect::make(0, 0, 375, 667));
  std::shared_ptr<platform::TextField> field = platform::make<platform::TextField>();
  std::shared_ptr<platform::TextField> otherField = platform::make<platform::TextField>();
};

TEST_F(TextFieldTest, BecomesFirstResponderOnlyInAWindow) {
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());

  window->addSubview(field);
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), field);
  EXPECT_TRUE(field->becomeFirstResponder()) << "already first responder";

  EXPECT_TRUE(field->resignFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(TextFieldTest, NewFirstResponderTakesOverFromTheFormer) {
  window->addSubview(field);
  window->addSubview(otherField);
  ASSERT_TRUE(field->becomeFirstResponder());

  // No resign is needed first: the window moves its first responder from field to otherField.
  ASSERT_TRUE(otherField->becomeFirstResponder());

  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), otherField);
}

TEST_F(TextFieldTest, PostsBeginAndEndOfEditingAsFirstResponderMoves) {
  std::vector<std::string> posted;
  auto& center = platform::NotificationCenter::defaultCenter();
  // Tags each post by its sender; any sender but field, otherField included, is recorded as other.
  auto record = [&](const platform::Notification& notification) {
    posted.push_back(notification.name + (notification.object == field.get() ? " field" : " other"));
  };
  auto begins = center.addObserver(platform::TextField::textDidBeginEditingNotification, nullptr, record);
  auto ends = center.addObserver(platform::TextField::textDidEndEditingNotification, nullptr, record);
  window->addSubview(field);
  window->addSubview(otherField);

  // Expected sequence: field begins; otherField taking over ends field, then begins other; the
  // first resign ends other; the second resign still returns true but posts nothing, since only
  // four entries are expected.
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_TRUE(otherField->becomeFirstResponder());
  ASSERT_TRUE(otherField->resignFirstResponder());
  ASSERT_TRUE(otherField->resignFirstResponder());

  EXPECT_EQ(posted, (std::vector<std::string>{
                        "TextFieldTextDidBeginEditingNotification field",
                        "TextFieldTextDidEndEditingNotification field",
                        "TextFieldTextDidBeginEditingNotification other",
                        "TextFieldTextDidEndEditingNotification other",
                    }));
}

TEST_F(TextFieldTest, LeavingTheWindowEndsFirstResponderForGood) {
  auto container = platform::make<platform::View>();
  container->addSubview(field);
  window->addSubview(container);
  ASSERT_TRUE(field->becomeFirstResponder());

  // Removing an ancestor, not the field itself, is enough to clear the window's first responder.
  container->removeFromSuperview();
  EXPECT_EQ(window->firstResponder(), nullptr);

  // Re-adding the container does not restore first responder; the field would have to ask again.
  window->addSubview(container);
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextFieldTest, LeavingTheWindowWhileEditingEndsEditing) {
  int ends = 0;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidEndEditingNotification, field.get(), [&](const platform::Notification&) { ++ends; });
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  // Removal must also post end-of-editing, exactly once, not just clear the window's responder.
  field->removeFromSuperview();

  EXPECT_EQ(ends, 1) << "the field stopped being first responder without being told";
}

TEST_F(TextFieldTest, PlainViewCannotBecomeFirstResponder) {
  auto view = platform::make<platform::View>();
  window->addSubview(view);
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  // A plain View refuses, and its refusal leaves field as first responder.
  EXPECT_FALSE(view->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), field);
}

TEST_F(TextFieldTest, ShowsItsTextOrElseItsPlaceholder) {
  field->setPlaceholder("Search or type URL");
  EXPECT_EQ(field->contentDescription(), "Search or type URL");
  // Once the text is non-empty it is shown in place of the placeholder.
  field->setText("vexmo");
  EXPECT_EQ(field->contentDescription(), "vexmo");
}

TEST_F(TextFieldTest, TypingChangesTheTextAndPostsEachChange) {
  int changes = 0;
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidChangeNotification, field.get(), [&](const platform::Notification&) { ++changes; });

  // insertText and deleteBackward work with no window and no first responder; the counted changes
  // are Caf (1), the é (2) and the delete (3).
  field->insertText("Caf");
  field->insertText("\u00e9");
  EXPECT_EQ(field->text(), "Caf\u00e9");
  // Both bytes of the é go, not just its last byte.
  field->deleteBackward();
  EXPECT_EQ(field->text(), "Caf") << "the whole character goes";
  field->setText("");
  field->deleteBackward();

  EXPECT_EQ(changes, 3) << "a program's text and a delete on an empty field post nothing";
}

using platform::Key;
using platform::KeyPress;
using Range = platform::TextField::Range;

// Builders for the key presses the tests send; any field left out of a designated initializer
// keeps KeyPress's default.
KeyPress typed(std::string text) { return KeyPress{.text = std::move(text)}; }
KeyPress control(std::string letter) { return KeyPress{.text = std::move(letter), .control = true}; }
KeyPress shifted(Key key) { return KeyPress{.key = key, .shift = true}; }
KeyPress key(Key key) { return KeyPress{.key = key}; }

// A field holding "héllo" ("é" takes two bytes) being edited, the caret at the end.
class EditingTest : public TextFieldTest {
 protected:
  void SetUp() override {
    // Byte offsets in this text: h 0, é 1-2, l 3, l 4, o 5, end 6. Selections below are {location,
    // length} in these bytes.
    field->setText("h\xC3\xA9llo");
    window->addSubview(field);
    window->setHidden(false);
    ASSERT_TRUE(field->becomeFirstResponder());
  }
  // Sends each key through the window rather than to the field, so the window's delivery to its
  // first responder is part of what is tested.
  void press(const std::vector<KeyPress>& keys) {
    for (const auto& key : keys) window->sendKey(key);
  }
};

TEST_F(EditingTest, EditingKeysChangeTheTextAndSelectionByWholeCharacters) {
  // Trace of the first case: Left twice moves the caret 6 to 5 to 4, XY goes in at 4, and the
  // caret ends after it at 6. In the line-break case the newline becomes a space and the trailing
  // \x01 is not inserted, so 6 + 3 bytes puts the caret at 9.
  const struct {
    const char* name;
    std::vector<KeyPress> keys;
    std::string text;
    Range selection;
  } cases[] = {
      {"typing inserts at the caret", {key(Key::Left), key(Key::Left), typed("XY")}, "h\xC3\xA9lXYlo", {6, 0}},
      {"backspace takes the whole character before the caret",
       {key(Key::Home), key(Key::Right), key(Key::Right), key(Key::Backspace)}, "hllo", {1, 0}},
      {"delete takes the whole character after the caret", {key(Key::Home), key(Key::Right), key(Key::Delete)},
       "hllo", {1, 0}},
      {"backspace at the start changes nothing", {key(Key::Home), key(Key::Backspace)}, "h\xC3\xA9llo", {0, 0}},
      {"shift extends a selection, which typing replaces",
       {key(Key::Home), shifted(Key::Right), shifted(Key::Right), typed("J")}, "Jllo", {1, 0}},
      {"left collapses a selection to its start", {shifted(Key::Left), shifted(Key::Left), key(Key::Left)},
       "h\xC3\xA9llo", {4, 0}},
      {"right collapses a selection to its end", {key(Key::Home), shifted(Key::Right), key(Key::Right)},
       "h\xC3\xA9llo", {1, 0}},
      {"shift with home selects to the start", {key(Key::Left), shifted(Key::Home)}, "h\xC3\xA9llo", {0, 5}},
      {"select all, then backspace", {control("a"), key(Key::Backspace)}, "", {0, 0}},
      {"a line break typed becomes a space", {typed("a\nb\x01")}, "h\xC3\xA9lloa b", {9, 0}},
  };
  // Every case starts from the same text with the caret at the end, so the cases rely on setText
  // leaving it there; e.g. shift-Left twice from 6 selects {4,2}, and Left then collapses to 4.
  for (const auto& sample : cases) {
    SCOPED_TRACE(sample.name);
    field->setText("h\xC3\xA9llo");
    press(sample.keys);
    EXPECT_EQ(field->text(), sample.text);
    EXPECT_EQ(field->selectedRange(), sample.selection);
  }
}

TEST_F(EditingTest, CutCopyAndPasteGoThroughTheGeneralPasteboard) {
  const auto pasteboard = platform::Pasteboard::generalPasteboard();
  // Relies on the general pasteboard holding no string yet.
  press({control("c")});
  EXPECT_FALSE(pasteboard->string()) << "nothing selected, nothing copied";

  // Three shift-Lefts from 6 select {3,3}, the three bytes of llo.
  press({shifted(Key::Left), shifted(Key::Left), shifted(Key::Left), control("c")});
  EXPECT_EQ(pasteboard->string(), "llo");
  EXPECT_EQ(field->text(), "h\xC3\xA9llo");

  // Cut removes the selection and leaves the caret at 3; Home then paste inserts at 0 and puts the
  // caret after the 3 pasted bytes.
  press({control("x")});
  EXPECT_EQ(field->text(), "h\xC3\xA9");
  press({key(Key::Home), control("v")});
  EXPECT_EQ(field->text(), "lloh\xC3\xA9");
  EXPECT_EQ(field->selectedRange(), (Range{3, 0}));

  // Pasted text also has its line break turned into a space.
  pasteboard->setString("two\nlines");
  press({control("a"), control("v")});
  EXPECT_EQ(field->text(), "two lines");
}

TEST_F(EditingTest, PostsATextChangeForEachEditThatChangesTheText) {
  int changes = 0;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidChangeNotification, field.get(), [&](const platform::Notification&) { ++changes; });

  // Typing a and the Backspace that removes it count 2; Left and End only move the caret, and
  // Delete at the end removes nothing.
  press({typed("a"), key(Key::Backspace), key(Key::Left), key(Key::End), key(Key::Delete)});
  field->setText("set by the program");

  EXPECT_EQ(changes, 2);
}

// Records the fields whose Return it was told of.
class ReturnDelegate : public platform::TextFieldDelegate {
 public:
  int returns = 0;
  // Counts each call. Answering false does not make the field insert the Return.
  bool textFieldShouldReturn(platform::TextField& /*textField*/) override {
    ++returns;
    return false;
  }
};

TEST_F(EditingTest, ReturnGoesToTheDelegateAndNeverIntoTheText) {
  press({key(Key::Return)});  // no delegate: nothing happens
  auto delegate = std::make_shared<ReturnDelegate>();
  field->setDelegate(delegate);
  press({key(Key::Return)});

  EXPECT_EQ(delegate->returns, 1);
  EXPECT_EQ(field->text(), "h\xC3\xA9llo");

  ASSERT_TRUE(field->resignFirstResponder());
  // Calls keyPressed directly, bypassing the window, to show that the field itself drops keys once
  // it has resigned.
  field->keyPressed(key(Key::Return));
  field->keyPressed(typed("z"));
  EXPECT_EQ(delegate->returns, 1) << "a field not being edited takes no keys";
  EXPECT_EQ(field->text(), "h\xC3\xA9llo");
}

}  // namespace
