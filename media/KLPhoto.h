#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/kits/PhotosViewController.h"

// One picture for the full-screen photo viewer. The app sets only the image; the placeholder
// and the captions stay empty. Made with std::make_shared; main thread only.
class KLPhoto final : public platform::kits::Photo {
 public:
  [[nodiscard]] std::shared_ptr<const platform::Bitmap> image() const override { return image_; }
  void setImage(std::shared_ptr<const platform::Bitmap> image) { image_ = std::move(image); }
  [[nodiscard]] std::shared_ptr<const platform::Bitmap> placeholderImage() const override { return placeholderImage_; }
  [[nodiscard]] std::optional<std::string> attributedCaptionTitle() const override { return attributedCaptionTitle_; }
  [[nodiscard]] std::optional<std::string> attributedCaptionSummary() const override {
    return attributedCaptionSummary_;
  }
  [[nodiscard]] std::optional<std::string> attributedCaptionCredit() const override {
    return attributedCaptionCredit_;
  }

 private:
  std::shared_ptr<const platform::Bitmap> image_;
  std::shared_ptr<const platform::Bitmap> placeholderImage_;
  std::optional<std::string> attributedCaptionTitle_;
  std::optional<std::string> attributedCaptionSummary_;
  std::optional<std::string> attributedCaptionCredit_;
};
