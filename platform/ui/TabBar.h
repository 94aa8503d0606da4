#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

class TabBarButton;
class TabBarItem;

// The bar across the bottom of a tab bar controller's view: one TabBarButton per item, side
// by side in equal widths, at most one of them selected. A touch that begins and ends on the
// same button taps its tab. Made and owned by its tab bar controller. Main thread only.
class TabBar : public View {
 public:
  using View::View;

  [[nodiscard]] const std::vector<std::shared_ptr<TabBarItem>>& items() const { return items_; }
  // Rebuilds the buttons; none is selected until setSelectedIndex().
  void setItems(std::vector<std::shared_ptr<TabBarItem>> items);
  [[nodiscard]] std::optional<std::size_t> selectedIndex() const { return selectedIndex_; }
  // An index past the items selects none.
  void setSelectedIndex(std::optional<std::size_t> index);

  // What a tap on the tab at an index does; set by the tab bar controller.
  void setTapHandler(std::function<void(std::size_t index)> handler);

  void layoutSubviews() override;
  void draw(Canvas& canvas) const override;
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 private:
  [[nodiscard]] std::optional<std::size_t> buttonIndexAt(const Touch& touch) const;

  std::vector<std::shared_ptr<TabBarItem>> items_;
  std::vector<std::shared_ptr<TabBarButton>> buttons_;  // one per item, among the subviews
  std::optional<std::size_t> selectedIndex_;
  std::function<void(std::size_t)> tapHandler_;
  std::optional<std::size_t> pressedIndex_;  // the button a touch under way began on
};

}  // namespace platform
