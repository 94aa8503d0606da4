#pragma once

// What a person does in the browser, through the window: goes to an address, and answers an
// alert or a sheet.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/KLWebViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/Person.h"

namespace browsertest {

// Use it as ASSERT_TRUE(enterAddress(...)): it fails when the field cannot be tapped, or
// is still being edited after Return.
[[nodiscard]] inline testing::AssertionResult enterAddress(KLWebViewController& browser, const std::string& text) {
  const auto field = browser.addressField();
  if (!field) return testing::AssertionFailure() << "the browser has no address field";
  if (auto tapped = testsupport::tap(*field); !tapped) return tapped;
  auto& window = *field->window();
  // Control+A selects what the field shows (the page's address), so the typing replaces it.
  window.sendKey(platform::KeyPress{.text = "a", .control = true});
  testsupport::type(window, text);
  testsupport::press(window, platform::Key::Return);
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

// A tap on the button titled `title` among `container`'s views (an alert's, a sheet's).
[[nodiscard]] inline testing::AssertionResult tapButtonTitled(const platform::View& container, const std::string& title) {
  const auto button = buttonTitled(container, title);
  if (!button) return testing::AssertionFailure() << "no button titled \"" << title << "\"";
  return testsupport::tap(*button);
}

}  // namespace browsertest
