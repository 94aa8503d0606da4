#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

class Image;

// What a tab bar shows for one view controller: a title, images and a badge. Made with
// std::make_shared and shared between the controller and the tab bar, whose button reads it
// afresh each time, so a change shows at once. Main thread only.
class TabBarItem {
 public:
  TabBarItem(std::string title, std::shared_ptr<Image> image, int tag);

  [[nodiscard]] const std::string& title() const { return title_; }
  void setTitle(std::string title);
  [[nodiscard]] std::shared_ptr<Image> image() const { return image_; }
  // Null: the plain image serves for the selected state as well.
  [[nodiscard]] std::shared_ptr<Image> selectedImage() const { return selectedImage_; }
  void setSelectedImage(std::shared_ptr<Image> image);
  [[nodiscard]] int tag() const { return tag_; }
  [[nodiscard]] const std::optional<std::string>& badgeValue() const { return badgeValue_; }
  void setBadgeValue(std::optional<std::string> badgeValue);

 private:
  std::string title_;
  std::shared_ptr<Image> image_;
  std::shared_ptr<Image> selectedImage_;
  int tag_;
  std::optional<std::string> badgeValue_;
};

}  // namespace platform
