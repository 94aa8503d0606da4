#include "platform/ui/NavigationItem.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

void NavigationItem::setTitle(std::optional<std::string> title) {
  requireMainThread();
  title_ = std::move(title);
}

}  // namespace platform
