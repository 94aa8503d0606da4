#pragma once

#include <memory>

#include "platform/ui/View.h"

namespace platform {

class BarButtonItem;

// One bar button item as a person sees it on a bar: its title or picture, dimmed while the
// item is disabled; a tap runs the item's action. Made by the bars, which show an item with
// a custom view through that view instead (viewForItem()). Reads the item afresh each
// time. Main thread only.
class BarButton : public View {
 public:
  static constexpr double minimumWidth = 44;

  BarButton(MakeKey key, std::shared_ptr<BarButtonItem> item);

  // The item's custom view, or a new bar button for it.
  [[nodiscard]] static std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item);

  [[nodiscard]] const std::shared_ptr<BarButtonItem>& item() const { return item_; }
  // What a person's tap does: the item's.
  void tap();

  // The item's description.
  [[nodiscard]] std::string contentDescription() const override;

 protected:
  // [ disabled]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  std::shared_ptr<BarButtonItem> item_;
};

}  // namespace platform
