#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/PreviewController.h"

// A preview item whose file and title can be set.
class KLPreviewItem : public platform::kits::PreviewItem {
 public:
  virtual void setPreviewItemURL(std::optional<platform::URL> url) = 0;
  virtual void setPreviewItemTitle(std::optional<std::string> title) = 0;
};

// The one kind of preview item: a file URL and a title, each read and set under a lock.
class KLPreviewObject final : public KLPreviewItem {
 public:
  [[nodiscard]] std::optional<platform::URL> previewItemURL() const override;
  void setPreviewItemURL(std::optional<platform::URL> url) override;
  [[nodiscard]] std::optional<std::string> previewItemTitle() const override;
  void setPreviewItemTitle(std::optional<std::string> title) override;

 private:
  mutable std::mutex mutex_;
  std::optional<platform::URL> previewItemURL_;
  std::optional<std::string> previewItemTitle_;
};

// The document preview of one file or of a group, its own data source once it has appeared.
// Made with make<KLPreviewController>(path, title) or (paths, titles); main thread only.
class KLPreviewController : public platform::kits::PreviewController,
                            public platform::kits::PreviewControllerDataSource {
 public:
  // One item: `title`, or "" when none is given.
  KLPreviewController(platform::MakeKey key, const std::string& filePath, const std::optional<std::string>& title);
  // One item per path, in order: titled from `titles` at the same position ("" past its end),
  // or without titles by the file's name without its extension.
  KLPreviewController(platform::MakeKey key, const std::vector<std::string>& files,
                      const std::optional<std::vector<std::string>>& titles);

  [[nodiscard]] const std::vector<std::shared_ptr<KLPreviewObject>>& previewItems() const { return previewItems_; }

  void viewDidAppear(bool animated) override;
  std::size_t numberOfPreviewItemsInPreviewController(platform::kits::PreviewController& controller) override;
  std::shared_ptr<platform::kits::PreviewItem> previewItemAtIndex(platform::kits::PreviewController& controller,
                                                                  std::size_t index) override;

 private:
  void addItem(const std::string& path, std::string title);

  std::vector<std::shared_ptr<KLPreviewObject>> previewItems_;
};
