#pragma once

#include <optional>
#include <string>

namespace platform {

// What a navigation bar shows while its view controller is on top: for now, the title.
// Made with std::make_shared by its view controller and shared with the bar, which reads it
// afresh each time. Main thread only.
class NavigationItem {
 public:
  [[nodiscard]] const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title);

 private:
  std::optional<std::string> title_;
};

}  // namespace platform
