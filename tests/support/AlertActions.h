#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"
#include "tests/support/Person.h"

namespace testsupport {

// The buttons of an alert's view, in their order.
inline std::vector<std::shared_ptr<platform::Button>> alertButtons(platform::AlertController& alert) {
  std::vector<std::shared_ptr<platform::Button>> buttons;
  for (const auto& view : alert.view()->subviews()) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) buttons.push_back(std::move(button));
  }
  return buttons;
}

// The titles a person reads on the alert's buttons, each followed by " (disabled)" when it
// cannot be tapped.
inline std::vector<std::string> alertButtonTitles(platform::AlertController& alert) {
  std::vector<std::string> titles;
  for (const auto& button : alertButtons(alert)) {
    titles.push_back(button->currentTitle().value_or("") + (button->isEnabled() ? "" : " (disabled)"));
  }
  return titles;
}

// Taps the alert's button titled `title` as a person would: a touch sent through the window
// at the button's place, which runs the button's action at once; the main loop is left to
// the caller. False when the alert has no such button, or when a person could not touch it
// there (the failure is reported).
[[nodiscard]] inline bool tapAlertButton(platform::AlertController& alert, const std::string& title) {
  for (const auto& button : alertButtons(alert)) {
    if (button->titleForState(platform::ControlState::Normal) != title) continue;
    const auto window = button->window();
    if (window) window->layoutIfNeeded();
    const auto point = middleInWindow(*button);
    const auto reaches = touchReaches(*button, point);
    EXPECT_TRUE(reaches) << "the alert's button " << title;
    if (!reaches) return false;
    window->sendTouch(platform::TouchPhase::Began, point);
    window->sendTouch(platform::TouchPhase::Ended, point);
    return true;
  }
  return false;
}

}  // namespace testsupport
