#pragma once

// What a person does in the browser's screens, through the window: retypes a field, goes to
// an address, answers an alert or a sheet, and uses a row's detail and delete buttons.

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

// A tap on the field, then what it holds replaced on the keyboard: all of it selected
// (Control+A) and typed over, or deleted when `text` is empty.
[[nodiscard]] inline testing::AssertionResult retype(platform::TextField& field, const std::string& text) {
  if (auto tapped = testsupport::tap(field); !tapped) return tapped;
  auto& window = *field.window();
  window.sendKey(platform::KeyPress{.text = "a", .control = true});
  if (text.empty()) {
    testsupport::press(window, platform::Key::Backspace);
  } else {
    testsupport::type(window, text);
  }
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

// The row's cell, scrolled into view as a person would; null when the row does not exist.
inline std::shared_ptr<platform::TableViewCell> cellInView(platform::TableView& table,
                                                           const platform::IndexPath& indexPath) {
  table.scrollToRowAtIndexPath(indexPath, false);
  table.layoutIfNeeded();
  return table.cellForRowAtIndexPath(indexPath);
}

// A tap on the row's detail button, at the right end of its cell.
[[nodiscard]] inline testing::AssertionResult tapDetailButton(platform::TableView& table,
                                                              const platform::IndexPath& indexPath) {
  const auto cell = cellInView(table, indexPath);
  if (!cell) return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  testsupport::drainMainLoop();
  const auto frame = cell->convertRectToView(cell->bounds(), nullptr);
  const platform::Point button{frame.origin.x + frame.width() - platform::TableViewCell::accessoryWidth / 2,
                               frame.origin.y + frame.height() / 2};
  if (auto reaches = testsupport::touchReaches(*cell, button); !reaches) return reaches;
  testsupport::tapAt(*cell->window(), button);
  return testing::AssertionSuccess();
}

// The row swiped to the left until its delete button shows, then that button tapped.
[[nodiscard]] inline testing::AssertionResult swipeAndDelete(platform::TableView& table,
                                                             const platform::IndexPath& indexPath) {
  const auto cell = cellInView(table, indexPath);
  if (!cell) return testing::AssertionFailure() << "no row " << platform::describe(indexPath) << " in view";
  if (auto swiped = testsupport::drag(*cell, platform::Point{-120, 0}); !swiped) return swiped;
  return tapButtonTitled(*cell, "Delete");
}

}  // namespace browsertest
