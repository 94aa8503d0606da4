#pragma once

#include <functional>
#include <memory>

// An action for a button or a notification that calls `method` on `screen` while the screen
// lives, and does nothing after.
template <class Screen>
[[nodiscard]] std::function<void()> weakAction(Screen& screen, void (Screen::*method)()) {
  return [weak = std::weak_ptr<Screen>(std::static_pointer_cast<Screen>(screen.shared_from_this())), method] {
    if (const auto self = weak.lock()) ((*self).*method)();
  };
}
