#include "platform/ui/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Window.h"

namespace {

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

  ASSERT_TRUE(otherField->becomeFirstResponder());

  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_EQ(window->firstResponder(), otherField);
}

TEST_F(TextFieldTest, PostsBeginAndEndOfEditingAsFirstResponderMoves) {
  std::vector<std::string> posted;
  auto& center = platform::NotificationCenter::defaultCenter();
  auto record = [&](const platform::Notification& notification) {
    posted.push_back(notification.name + (notification.object == field.get() ? " field" : " other"));
  };
  auto begins = center.addObserver(platform::TextField::textDidBeginEditingNotification, nullptr, record);
  auto ends = center.addObserver(platform::TextField::textDidEndEditingNotification, nullptr, record);
  window->addSubview(field);
  window->addSubview(otherField);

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

  container->removeFromSuperview();
  EXPECT_EQ(window->firstResponder(), nullptr);

  window->addSubview(container);
  EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(TextFieldTest, LeavingTheWindowWhileEditingEndsEditing) {
  int ends = 0;
  auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidEndEditingNotification, field.get(), [&](const platform::Notification&) { ++ends; });
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  field->removeFromSuperview();

  EXPECT_EQ(ends, 1) << "the field stopped being first responder without being told";
}

TEST_F(TextFieldTest, PlainViewCannotBecomeFirstResponder) {
  auto view = platform::make<platform::View>();
  window->addSubview(view);
  window->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());

  EXPECT_FALSE(view->becomeFirstResponder());
  EXPECT_EQ(window->firstResponder(), field);
}

TEST_F(TextFieldTest, ShowsItsTextOrElseItsPlaceholder) {
  field->setPlaceholder("Search or type URL");
  EXPECT_EQ(field->contentDescription(), "Search or type URL");
  field->setText("vexmo");
  EXPECT_EQ(field->contentDescription(), "vexmo");
}

TEST_F(TextFieldTest, TypingChangesTheTextAndPostsEachChange) {
  int changes = 0;
  const auto observation = platform::NotificationCenter::defaultCenter().addObserver(
      platform::TextField::textDidChangeNotification, field.get(), [&](const platform::Notification&) { ++changes; });

  field->insertText("Caf");
  field->insertText("\u00e9");
  EXPECT_EQ(field->text(), "Caf\u00e9");
  field->deleteBackward();
  EXPECT_EQ(field->text(), "Caf") << "the whole character goes";
  field->setText("");
  field->deleteBackward();

  EXPECT_EQ(changes, 3) << "a program's text and a delete on an empty field post nothing";
}

}  // namespace
