/*
 * Keeps a tab bar item's title, images, tag and badge. Each setter calls requireMainThread before
 * storing its value, and the constructor leaves the selected image null and the badge empty.
 */
#include "platform/ui/TabBarItem.h"

#include "platform/runtime/ThreadRules.h"

namespace platform {

TabBarItem::TabBarItem(std::string title, std::shared_ptr<Image> image, int tag)
    : title_(std::move(title)), image_(std::move(image)), tag_(tag) {}

void TabBarItem::setTitle(std::string title) {
  requireMainThread();
  title_ = std::move(title);
}

void TabBarItem::setSelectedImage(std::shared_ptr<Image> image) {
  requireMainThread();
  selectedImage_ = std::move(image);
}

void TabBarItem::setBadgeValue(std::optional<std::string> badgeValue) {
  requireMainThread();
  badgeValue_ = std::move(badgeValue);
}

}  // namespace platform
