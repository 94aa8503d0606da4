#include "platform/ui/TabBarButton.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/TabBarItem.h"

namespace platform {

TabBarButton::TabBarButton(MakeKey key, std::shared_ptr<TabBarItem> item) : View(key), item_(std::move(item)) {
  setTag(item_->tag());
}

void TabBarButton::setSelected(bool selected) {
  requireMainThread();
  selected_ = selected;
}

std::string TabBarButton::contentDescription() const { return item_->title(); }

std::string TabBarButton::stateDescription() const {
  std::string state;
  if (selected_) state += " selected";
  if (const auto& badge = item_->badgeValue()) state += " badge=\"" + *badge + "\"";
  return state;
}

}  // namespace platform
