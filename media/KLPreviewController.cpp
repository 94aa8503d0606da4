/*
 * Builds the preview items and serves them as the controller's own data source. Both constructors
 * turn paths into KLPreviewObject items through addItem, which wraps each path in a file URL; the
 * list does not change afterwards. Once the view has appeared the controller sets itself as data
 * source and reloads, and the count and item callbacks read previewItems_. Each item getter and
 * setter holds the item's own mutex.
 */
#include "media/KLPreviewController.h"

#include "platform/base/Path.h"

std::optional<platform::URL> KLPreviewObject::previewItemURL() const {
  const std::lock_guard lock(mutex_);
  return previewItemURL_;
}

void KLPreviewObject::setPreviewItemURL(std::optional<platform::URL> url) {
  const std::lock_guard lock(mutex_);
  previewItemURL_ = std::move(url);
}

std::optional<std::string> KLPreviewObject::previewItemTitle() const {
  const std::lock_guard lock(mutex_);
  return previewItemTitle_;
}

void KLPreviewObject::setPreviewItemTitle(std::optional<std::string> title) {
  const std::lock_guard lock(mutex_);
  previewItemTitle_ = std::move(title);
}

KLPreviewController::KLPreviewController(platform::MakeKey key, const std::string& filePath,
                                         const std::optional<std::string>& title)
    : PreviewController(key) {
  addItem(filePath, title.value_or(""));
}

KLPreviewController::KLPreviewController(platform::MakeKey key, const std::vector<std::string>& files,
                                         const std::optional<std::vector<std::string>>& titles)
    : PreviewController(key) {
  for (std::size_t index = 0; index < files.size(); ++index) {
    const std::string& path = files[index];
    // Without titles, each item is named after its file: "/docs/song.mp3" becomes "song".
    if (!titles) {
      addItem(path, platform::path::deletingPathExtension(platform::path::lastPathComponent(path)));
      continue;
    }
    // Titles shorter than the files give "" to the rest; extra titles are ignored.
    addItem(path, index < titles->size() ? (*titles)[index] : "");
  }
}

void KLPreviewController::addItem(const std::string& path, std::string title) {
  auto item = std::make_shared<KLPreviewObject>();
  item->setPreviewItemURL(platform::URL::fileURLWithPath(path));
  item->setPreviewItemTitle(std::move(title));
  previewItems_.push_back(std::move(item));
}

void KLPreviewController::viewDidAppear(bool animated) {
  PreviewController::viewDidAppear(animated);
  // Set here rather than in a constructor, because shared_from_this needs the object to be already
  // owned by a shared_ptr.
  setDataSource(std::static_pointer_cast<KLPreviewController>(shared_from_this()));
  reloadData();
}

std::size_t KLPreviewController::numberOfPreviewItemsInPreviewController(
    platform::kits::PreviewController& /*controller*/) {
  return previewItems_.size();
}

std::shared_ptr<platform::kits::PreviewItem> KLPreviewController::previewItemAtIndex(
    platform::kits::PreviewController& /*controller*/, std::size_t index) {
  // An index past the list yields null instead of throwing.
  return index < previewItems_.size() ? previewItems_[index] : nullptr;
}
