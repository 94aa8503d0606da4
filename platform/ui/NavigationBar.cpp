#include "platform/ui/NavigationBar.h"

#include "platform/ui/MainThread.h"
#include "platform/ui/NavigationItem.h"

namespace platform {

void NavigationBar::setTopItem(std::shared_ptr<NavigationItem> item) {
  ui_detail::assertMainThread();
  topItem_ = std::move(item);
}

std::string NavigationBar::contentDescription() const {
  if (!topItem_) return {};
  return topItem_->title().value_or("");
}

}  // namespace platform
