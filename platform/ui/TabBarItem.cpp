#include "platform/ui/TabBarItem.h"

#include "platform/ui/MainThread.h"

namespace platform {

TabBarItem::TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
    : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

void TabBarItem::setTitle(std::string title) {
  ui_detail::assertMainThread();
  title_ = std::move(title);
}

void TabBarItem::setSelectedImage(std::shared_ptr<Image> image) {
  ui_detail::assertMainThread();
  selectedImage_ = std::move(image);
}

void TabBarItem::setBadgeValue(std::optional<std::string> badgeValue) {
  ui_detail::assertMainThread();
  badgeValue_ = std::move(badgeValue);
}

}  // namespace platform
