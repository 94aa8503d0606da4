#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace platform {

namespace {

constexpr double margin = 15;

}  // namespace

TableViewCell::TableViewCell(MakeKey key, TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(key, Rect::make(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

const std::shared_ptr<View>& TableViewCell::contentView() {
  if (!contentView_) {
    contentView_ = make<View>(bounds());
    insertSubviewAtIndex(contentView_, 0);
    setNeedsLayout();
  }
  return contentView_;
}

const std::shared_ptr<Label>& TableViewCell::textLabel() {
  if (!textLabel_) {
    textLabel_ = make<Label>();
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = make<Label>();
    if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
    contentView()->addSubview(detailTextLabel_);
    setNeedsLayout();
  }
  return detailTextLabel_;
}

const std::shared_ptr<ImageView>& TableViewCell::imageView() {
  if (!imageView_) {
    imageView_ = make<ImageView>();
    contentView()->addSubview(imageView_);
    setNeedsLayout();
  }
  return imageView_;
}

void TableViewCell::setAccessoryType(TableViewCellAccessoryType type) {
  requireMainThread();
  accessoryType_ = type;
  setNeedsLayout();
}

void TableViewCell::setAccessoryView(std::shared_ptr<View> view) {
  requireMainThread();
  if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

bool TableViewCell::hasAccessoryButton() const {
  return !accessoryView_ && (accessoryType_ == TableViewCellAccessoryType::DetailButton ||
                             accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton);
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
  requireMainThread();
  selectionStyle_ = style;
}

void TableViewCell::setSelected(bool selected, bool /*animated*/) {
  requireMainThread();
  selected_ = selected;
}

void TableViewCell::setEditing(bool editing, bool /*animated*/) {
  requireMainThread();
  editing_ = editing;
}

void TableViewCell::layoutSubviews() {
  const Rect bounds = this->bounds();
  double accessory = 0;
  if (accessoryView_) {
    const Size size = accessoryView_->frame().size;
    accessory = size.width + margin;
    accessoryView_->setFrame(
        Rect::make(bounds.width() - margin - size.width, (bounds.height() - size.height) / 2, size.width, size.height));
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    accessory = accessoryWidth;
  }
  if (!contentView_) return;
  contentView_->setFrame(Rect::make(0, 0, std::max(0.0, bounds.width() - accessory), bounds.height()));

  const double width = contentView_->frame().width();
  const double height = bounds.height();
  double textLeft = margin;
  if (imageView_ && imageView_->image()) {
    const Size size = imageView_->image()->size();
    imageView_->setFrame(Rect::make(margin, (height - size.height) / 2, size.width, size.height));
    textLeft += size.width + margin;
  }
  const double textWidth = std::max(0.0, width - textLeft - margin);
  const auto place = [](const std::shared_ptr<Label>& label, Rect frame) {
    if (label) label->setFrame(frame);
  };
  switch (style_) {
    case TableViewCellStyle::Default:
      place(textLabel_, Rect::make(textLeft, 0, textWidth, height));
      break;
    case TableViewCellStyle::Value1:
      place(textLabel_, Rect::make(textLeft, 0, textWidth / 2, height));
      place(detailTextLabel_, Rect::make(textLeft + textWidth / 2, 0, textWidth / 2, height));
      break;
    case TableViewCellStyle::Subtitle:
      place(textLabel_, Rect::make(textLeft, 0, textWidth, height / 2));
      place(detailTextLabel_, Rect::make(textLeft, height / 2, textWidth, height / 2));
      break;
  }
}

std::string TableViewCell::stateDescription() const {
  std::string state;
  if (selected_) state += " selected";
  if (editing_) state += " editing";
  if (showingDeleteConfirmation_) state += " delete-confirmation";
  return state;
}

}  // namespace platform
