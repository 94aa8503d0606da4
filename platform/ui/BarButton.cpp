#include "platform/ui/BarButton.h"

#include "platform/ui/BarButtonItem.h"

namespace platform {

BarButton::BarButton(MakeKey key, std::shared_ptr<BarButtonItem> item) : View(key), item_(std::move(item)) {}

std::shared_ptr<View> BarButton::viewForItem(const std::shared_ptr<BarButtonItem>& item) {
  if (item->customView()) return item->customView();
  return make<BarButton>(item);
}

void BarButton::tap() { item_->tap(); }

std::string BarButton::contentDescription() const { return item_->description(); }

std::string BarButton::stateDescription() const { return item_->isEnabled() ? "" : " disabled"; }

}  // namespace platform
