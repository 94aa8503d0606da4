#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/View.h"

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

// Taps the alert's button titled `title` as a person would; false when it has none.
[[nodiscard]] inline bool tapAlertButton(platform::AlertController& alert, const std::string& title) {
  for (const auto& button : alertButtons(alert)) {
    if (button->titleForState(platform::ControlState::Normal) != title) continue;
    button->tap();
    return true;
  }
  return false;
}

}  // namespace testsupport
