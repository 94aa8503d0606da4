#pragma once

// What a person does in the browser's screens, through the window: retypes a field, goes to
// an address, answers an alert or a sheet, and deletes a row.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/KLWebViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/IndexPath.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/Person.h"

namespace browsertest {

// A tap on the field, then what it holds replaced on the keyboard.
[[nodiscard]] inline testing::AssertionResult retype(platform::TextField& field, const std::string& text) {
  if (auto tapped = testsupport::tap(field); !tapped) return tapped;
  testsupport::replaceTypedText(*field.window(), text);
  return testing::AssertionSuccess();
}

// The address field retyped, then Return. Use it as ASSERT_TRUE(enterAddress(...)): it fails
// when the field cannot be tapped, or is still being edited after Return.
[[nodiscard]] inline testing::AssertionResult enterAddress(KLWebViewController& browser, const std::string& text) {
  const auto field = browser.addressField();
  if (!field) return testing::AssertionFailure() << "the browser has no address field";
  if (auto typed = retype(*field, text); !typed) return typed;
  testsupport::press(*field->window(), platform::Key::Return);
  if (field->isFirstResponder()) return testing::AssertionFailure() << "the field is still being edited after Return";
  return testing::AssertionSuccess();
}

// The button titled `title` among `container`'s views; null when there is none.
inline std::shared_ptr<platform::Button> buttonTitled(const platform::View& container, const std::string& title) {
  for (const auto& view : container.subviews()) {
    auto button = std::dynamic_pointer_cast<platform::Button>(view);
    if (button && button->titleForState(platform::ControlState::Normal) == title) return button;
    if (auto inner = buttonTitled(*view, title)) return inner;
  }
  return nullptr;
}

// A tap on the button titled `title` among `container`'s views (an alert's, a sheet's, a
// row's delete button).
[[nodiscard]] inline testing::AssertionResult tapButtonTitled(const platform::View& container, const std::string& title) {
  const auto button = buttonTitled(container, title);
  if (!button) return testing::AssertionFailure() << "no button titled \"" << title << "\"";
  return testsupport::tap(*button);
}

// The row swiped to the left until its delete button shows, then that button tapped.
[[nodiscard]] inline testing::AssertionResult swipeAndDelete(platform::TableView& table,
                                                             const platform::IndexPath& indexPath) {
  if (auto swiped = testsupport::swipeRowLeft(table, indexPath); !swiped) return swiped;
  return testsupport::tapDeleteButton(table, indexPath);
}

}  // namespace browsertest
