#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class TabBarButton;
class TabBarItem;

// The bar across the bottom of a tab bar controller's view: one TabBarButton per item, side
// by side in equal widths, at most one of them selected. Made and owned by its tab bar
// controller. Main thread only.
class TabBar : public View {
 public:
  using View::View;

  [[nodiscard]] const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  // Rebuilds the buttons; none is selected until setSelectedIndex().
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  [[nodiscard]] std::optional<std::size_t> selectedIndex() const { return selectedIndex_; }
  // An index past the items selects none.
  void setSelectedIndex(std::optional<std::size_t> index);

  void layoutSubviews() override;

 private:
  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;  // one per item, among the subviews
  std::optional<std::size_t> selectedIndex_;
};

}  // namespace platform
