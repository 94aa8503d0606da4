#pragma once

#include <any>
#include <memory>

#include "ui/KLTableViewCell.h"

namespace platform {
class GestureRecognizer;
class ImageView;
class Label;
class LongPressGestureRecognizer;
}  // namespace platform

class KLFileCell;

// Told when a person asks for the details of a cell's entry.
class KLFileCellDelegate {
 public:
  virtual ~KLFileCellDelegate() = default;
  virtual void accessoryButtonTappedForCell(KLFileCell& /*cell*/) {}
};

// A row of the file browser and of the file-name search: the entry's icon and name, and a
// detail button. Made from the interface layout "KLFileCell"; its model is the entry's
// absolute path. A press held for half a second asks the delegate for the details, as the
// detail button does through the table. The delegate is weak. Main thread only.
class KLFileCell : public KLTableViewCell {
 public:
  using KLTableViewCell::KLTableViewCell;

  [[nodiscard]] std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_.lock(); }
  [[nodiscard]] std::shared_ptr<platform::ImageView> iconView() const { return iconView_.lock(); }
  [[nodiscard]] std::weak_ptr<KLFileCellDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<KLFileCellDelegate> delegate);
  [[nodiscard]] const std::shared_ptr<platform::LongPressGestureRecognizer>& touchAndHoldRecognizer() const {
    return touchAndHoldRecognizer_;
  }

  void awakeFromNib() override;
  void initializeCellViews();
  // The name and icon of the entry at the path the model holds.
  void configureWithModel(const std::any& model) override;
  void handleLongPress(platform::GestureRecognizer& recognizer);
  void accessoryButtonTapped();
  // Clears the name and the icon.
  void prepareForReuse() override;

 private:
  friend struct KLFileCellLayout;  // connects the outlets

  std::weak_ptr<platform::Label> titleLabel_;
  std::weak_ptr<platform::ImageView> iconView_;
  std::weak_ptr<KLFileCellDelegate> delegate_;
  std::shared_ptr<platform::LongPressGestureRecognizer> touchAndHoldRecognizer_;
};
