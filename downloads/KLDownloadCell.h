#pragma once

#include <any>
#include <memory>

#include "ui/KLTableViewCell.h"

namespace platform {
class GestureRecognizer;
class ImageView;
class Label;
class LongPressGestureRecognizer;
class StripedProgressBar;
}  // namespace platform

class KLDownloadCell;

// Told of a long press on a download row. A delegate that does not answer (false, the
// default) is taken as one that lacks the method.
class KLDownloadCellDelegate {
 public:
  virtual ~KLDownloadCellDelegate() = default;
  virtual bool accessoryButtonTappedForCell(KLDownloadCell& /*cell*/) { return false; }
};

// The row of one download in the downloads list: the file type's icon, the name, the bytes
// written of those expected, the speed, the remaining time, a status text and a progress
// bar. Made from the interface layout "KLDownloadCell" (a 75-point row); its model is the
// download's KLFile record. The cell only prepares its views: the list writes the figures
// and the status into them. A cell handed out again starts empty: no name, sizes, speed or
// progress of its former row. The delegate is weak. Main thread only.
class KLDownloadCell : public KLTableViewCell {
 public:
  using KLTableViewCell::KLTableViewCell;

  [[nodiscard]] std::shared_ptr<platform::ImageView> iconView() const { return iconView_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Label> downloadedLabel() const { return downloadedLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Label> speedLabel() const { return speedLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Label> timeRemainingLabel() const { return timeRemainingLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::Label> statusLabel() const { return statusLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::StripedProgressBar> progressBar() const { return progressBar_.lock(); }
  [[nodiscard]] std::weak_ptr<KLDownloadCellDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<KLDownloadCellDelegate> delegate);
  [[nodiscard]] const std::shared_ptr<platform::LongPressGestureRecognizer>& touchAndHoldRecognizer() const {
    return touchAndHoldRecognizer_;
  }

  void awakeFromNib() override;
  // The bar's look, the icon's scaling and the long press; once per cell.
  void initializeCellViews();
  // The record's name and its type's icon, "00:00:00" left and no speed yet.
  void configureWithModel(const std::any& model) override;
  void prepareForReuse() override;
  // Only the press's beginning counts.
  void handleLongPress(platform::GestureRecognizer& recognizer);
  void accessoryButtonTapped();

 private:
  friend struct KLDownloadCellLayout;  // connects the outlets

  std::weak_ptr<platform::ImageView> iconView_;
  std::weak_ptr<platform::Label> titleLabel_;
  std::weak_ptr<platform::Label> downloadedLabel_;
  std::weak_ptr<platform::Label> speedLabel_;
  std::weak_ptr<platform::Label> timeRemainingLabel_;
  std::weak_ptr<platform::Label> statusLabel_;
  std::weak_ptr<platform::StripedProgressBar> progressBar_;
  std::weak_ptr<KLDownloadCellDelegate> delegate_;
  std::shared_ptr<platform::LongPressGestureRecognizer> touchAndHoldRecognizer_;
};
