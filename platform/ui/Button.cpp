#include "platform/ui/Button.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace platform {

const std::shared_ptr<Label>& Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = make<Label>(bounds());
    addSubview(titleLabel_);
  }
  return titleLabel_;
}

template <class T>
T Button::forState(const std::map<ControlState, T>& values, ControlState state) {
  if (const auto found = values.find(state); found != values.end() && found->second) return found->second;
  if (const auto normal = values.find(ControlState::Normal); normal != values.end()) return normal->second;
  return T{};
}

std::optional<std::string> Button::titleForState(ControlState state) const { return forState(titles_, state); }

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  requireMainThread();
  titles_[state] = std::move(title);
  updateTitleLabel();
}

std::optional<Color> Button::titleColorForState(ControlState state) const { return forState(titleColors_, state); }

void Button::setTitleColor(std::optional<Color> color, ControlState state) {
  requireMainThread();
  titleColors_[state] = color;
  updateTitleLabel();
}

std::shared_ptr<Image> Button::imageForState(ControlState state) const { return forState(images_, state); }

void Button::setImage(std::shared_ptr<Image> image, ControlState state) {
  requireMainThread();
  images_[state] = std::move(image);
}

void Button::setAdjustsImageWhenHighlighted(bool adjusts) {
  requireMainThread();
  adjustsImageWhenHighlighted_ = adjusts;
}

void Button::setContentHorizontalAlignment(ContentHorizontalAlignment alignment) {
  requireMainThread();
  contentAlignment_ = alignment;
  updateTitleLabel();
}

void Button::setEnabled(bool enabled) {
  Control::setEnabled(enabled);
  updateTitleLabel();
}

void Button::setHighlighted(bool highlighted) {
  Control::setHighlighted(highlighted);
  updateTitleLabel();
}

void Button::layoutSubviews() {
  if (titleLabel_) titleLabel_->setFrame(bounds());
}

void Button::updateTitleLabel() {
  const auto& label = titleLabel();
  label->setText(currentTitle().value_or(""));
  label->setTextColor(titleColorForState(state()).value_or(tintColor()));
  switch (contentAlignment_) {
    case ContentHorizontalAlignment::Center:
      label->setTextAlignment(TextAlignment::Center);
      break;
    case ContentHorizontalAlignment::Left:
      label->setTextAlignment(TextAlignment::Left);
      break;
    case ContentHorizontalAlignment::Right:
      label->setTextAlignment(TextAlignment::Right);
      break;
  }
}

}  // namespace platform
