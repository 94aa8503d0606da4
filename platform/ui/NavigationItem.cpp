#include "platform/ui/NavigationItem.h"

#include "platform/ui/MainThread.h"

namespace platform {

void NavigationItem::setTitle(std::optional<std::string> title) {
  ui_detail::assertMainThread();
  title_ = std::move(title);
}

}  // namespace platform
