#include "platform/ui/TabBar.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/TabBarButton.h"

namespace platform {

void TabBar::setItems(std::vector<std::shared_ptr<TabBarItem>> items) {
  requireMainThread();
  for (const auto& button : buttons_) button->removeFromSuperview();
  buttons_.clear();
  items_ = std::move(items);
  selectedIndex_.reset();
  for (const auto& item : items_) {
    buttons_.push_back(make<TabBarButton>(item));
    addSubview(buttons_.back());
  }
  // At once, so that the new buttons have their frames before anyone looks.
  layoutIfNeeded();
}

void TabBar::setSelectedIndex(std::optional<std::size_t> index) {
  requireMainThread();
  if (index && *index >= items_.size()) index.reset();
  selectedIndex_ = index;
  for (std::size_t position = 0; position < buttons_.size(); ++position) {
    buttons_[position]->setSelected(position == index);
  }
}

void TabBar::layoutSubviews() {
  if (buttons_.empty()) return;
  const double width = bounds().width() / static_cast<double>(buttons_.size());
  for (std::size_t position = 0; position < buttons_.size(); ++position) {
    buttons_[position]->setFrame(Rect::make(width * static_cast<double>(position), 0, width, bounds().height()));
  }
}

}  // namespace platform
