/*
 * Checks how a text field tells its delegate about Return and the end of editing. The fixture
 * nests window, form and field, with a Recorder as the field's delegate. Return reaches the
 * delegate only while the field is first responder. Calling endEditing on a view ends editing of a
 * first-responder field inside that view, but not in unrelated views. Because the Recorder resigns
 * inside its Return handler, "end" is logged right after "return".
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"

namespace {

// Writes down what it is told, and gives up the keyboard on Return as forms do.
class Recorder : public platform::TextFieldDelegate {
 public:
  // Resigning here ends editing at once, which logs "end abc" right after "return abc" and leaves
  // the field no longer first responder.
  bool textFieldShouldReturn(platform::TextField& field) override {
    heard.push_back("return " + field.text());
    (void)field.resignFirstResponder();
    return false;
  }
  void textFieldDidEndEditing(platform::TextField& field) override { heard.push_back("end " + field.text()); }

  std::vector<std::string> heard;
};

class TextFieldDelegateTest : public testing::Test {
 protected:
  void SetUp() override {
    window->addSubview(form);
    form->addSubview(field);
    field->setDelegate(recorder);
  }

  std::shared_ptr<platform::Window> window = platform::make<platform::Window>(platform::Rect::make(0, 0, 375, 667));
  std::shared_ptr<platform::View> form = platform::make<platform::View>();
  std::shared_ptr<platform::TextField> field = platform::make<platform::TextField>();
  std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(TextFieldDelegateTest, ReturnAsksTheDelegateOnlyWhileEditing) {
  field->pressReturnKey();
  EXPECT_TRUE(recorder->heard.empty()) << "a field not being edited takes no keys";

  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("abc");
  field->pressReturnKey();

  EXPECT_EQ(recorder->heard, (std::vector<std::string>{"return abc", "end abc"}));
  EXPECT_FALSE(field->isFirstResponder());
}

// `elsewhere` does not contain the field, so its endEditing returns false. The form does contain
// it, so its endEditing returns true once. A second call finds nothing being edited.
TEST_F(TextFieldDelegateTest, EndingEditingOfAViewEndsTheFieldInsideIt) {
  const auto elsewhere = platform::make<platform::View>();
  window->addSubview(elsewhere);
  ASSERT_TRUE(field->becomeFirstResponder());
  field->insertText("typed");

  EXPECT_FALSE(elsewhere->endEditing()) << "the field is not inside that view";
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(form->endEditing());
  EXPECT_EQ(recorder->heard, std::vector<std::string>{"end typed"});
  EXPECT_FALSE(form->endEditing()) << "nothing left to end";

  // A delegate that is gone is not told.
  ASSERT_TRUE(field->becomeFirstResponder());
  // With the recorder gone, ending editing through the window still succeeds and no delegate is
  // told.
  recorder.reset();
  EXPECT_TRUE(window->endEditing());
}

}  // namespace
