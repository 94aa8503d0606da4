/*
 * Keeps per-state titles, title colours and pictures in maps, and each lookup falls back to the
 * Normal entry. Every setter that touches the title ends in updateTitleLabel(), which pushes the
 * current text, colour and alignment into a title label created on demand, then asks for layout.
 * imageRect() decides where the picture goes, layoutSubviews() puts the label just to the right of
 * it, and draw() paints the picture, faded while highlighted.
 */
#include "platform/ui/Button.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TextMetrics.h"

namespace platform {

namespace {

// Between the picture and the title.
constexpr double imageSpacing = 4;

}  // namespace

// Created on first need at the current bounds; since every title setter reaches here, a button
// gets its label as soon as any title property is set.
const std::shared_ptr<Label>& Button::titleLabel() {
  if (!titleLabel_) {
    titleLabel_ = make<Label>(bounds());
    addSubview(titleLabel_);
  }
  return titleLabel_;
}

// The state's own entry counts only when it holds a value; otherwise the Normal entry, which may
// itself be empty; otherwise an empty T. With "Go" set for Normal, titleForState(Highlighted)
// gives "Go".
template <class T>
T Button::forState(const std::map<ControlState, T>& values, ControlState state) {
  if (const auto found = values.find(state); found != values.end() && found->second) return found->second;
  if (const auto normal = values.find(ControlState::Normal); normal != values.end()) return normal->second;
  return T{};
}

std::optional<std::string> Button::titleForState(ControlState state) const { return forState(titles_, state); }

void Button::setTitle(std::optional<std::string> title, ControlState state) {
  requireMainThread();
  // Storing nullopt keeps a map entry, but forState() treats it as absent and falls back to
  // Normal.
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
  // The title label's text is unchanged, so only layout is needed.
  setNeedsLayout();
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


// A picture taller than the button is scaled to its height, keeping its aspect: 30 by 60 in a
// 40-high button becomes 20 by 40. The picture and the title are positioned as one block; a
// 20-wide picture and a 40-wide title in a 100-wide button make a 64-wide block, so x is 18.
Rect Button::imageRect() const {
  const auto image = imageForState(state());
  if (!image) return {};
  const Rect area = bounds();
  Size size = image->size();
  if (size.height > area.height() && size.height > 0) {
    size = Size{size.width * area.height() / size.height, area.height()};
  }
  const std::string title = currentTitle().value_or("");
  const double titleWidth =
      title.empty() || !titleLabel_ ? 0 : imageSpacing + sizeOfText(title, titleLabel_->font()).width;
  const double content = size.width + titleWidth;
  double x = (area.width() - content) / 2;
  if (contentAlignment_ == ContentHorizontalAlignment::Left) x = 0;
  if (contentAlignment_ == ContentHorizontalAlignment::Right) x = area.width() - content;
  return Rect::make(x, (area.height() - size.height) / 2, size.width, size.height);
}

void Button::layoutSubviews() {
  if (!titleLabel_) return;
  const Rect image = imageRect();
  // Without a picture the label fills the whole button.
  if (image.width() <= 0) {
    titleLabel_->setFrame(bounds());
    return;
  }
  const double left = image.origin.x + image.width() + imageSpacing;
  const double width = sizeOfText(titleLabel_->text(), titleLabel_->font()).width + 1;
  // One point over the measured text, clamped so it never runs past the right edge nor goes
  // negative.
  titleLabel_->setFrame(Rect::make(left, 0, std::clamp(width, 0.0, std::max(0.0, bounds().width() - left)),
                                   bounds().height()));
}

void Button::draw(Canvas& canvas) const {
  View::draw(canvas);
  const auto image = imageForState(state());
  if (!image) return;
  // When enabled, a highlighted button draws its picture at 40% opacity; end() closes that group
  // only when it was opened.
  const bool fades = adjustsImageWhenHighlighted_ && isHighlighted();
  if (fades) canvas.beginOpacity(0.4);
  auto tint = image->tintFor(*this);
  // A template picture greys with its disabled button, as a title does.
  if (tint && state() == ControlState::Disabled) tint = palette::inactive;
  canvas.image(image, imageRect(), tint);
  if (fades) canvas.end();
}

Color Button::currentTitleColor() const {
  // Order: the current state's own colour, then grey when disabled, then the Normal colour or the
  // tint; a highlighted button with no colour of its own keeps 30% of the alpha.
  if (const auto own = titleColors_.find(state()); own != titleColors_.end() && own->second) return *own->second;
  if (state() == ControlState::Disabled) return palette::inactive;
  Color color = titleColorForState(ControlState::Normal).value_or(tintColor());
  if (state() == ControlState::Highlighted) color.alpha *= 0.3;
  return color;
}

void Button::updateTitleLabel() {
  const auto& label = titleLabel();
  label->setText(currentTitle().value_or(""));
  label->setTextColor(currentTitleColor());
  // New text can change the label's width next to the picture, so layout is redone.
  setNeedsLayout();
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
