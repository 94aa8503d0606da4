#include "platform/ui/NavigationBar.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/NavigationItem.h"

namespace platform {

void NavigationBar::setTopItem(std::shared_ptr<NavigationItem> item) {
  requireMainThread();
  topItem_ = std::move(item);
}

std::string NavigationBar::contentDescription() const {
  if (!topItem_) return {};
  return topItem_->title().value_or("");
}

}  // namespace platform
