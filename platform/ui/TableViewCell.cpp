/*
 * Implements a table row cell whose content view, labels and image view are made on first access,
 * each then requesting a layout. Layout places them by the cell's style in a content view that
 * shifts right for the multiple-selection mark or left under the delete button, and narrows for an
 * accessory at the right. The table pushes selection, editing and delete-confirmation state in
 * through the setters, and the delete button reports back to that table. Drawing paints the
 * background, the selection tint, the separator with an inset from the cell, then the table, then
 * the default, and finally the mark and the accessory glyph.
 */
#include "platform/ui/TableViewCell.h"

#include <algorithm>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Palette.h"
#include "platform/ui/TableView.h"

namespace platform {

namespace {

constexpr double margin = 15;
// The detail line under the title of the subtitle style.
constexpr Color subtitleGrey{0.5, 0.5, 0.5, 1};
constexpr double deleteButtonWidth = 74;
// The room at the left for the selection mark while multiple selection shows.
constexpr double selectionMarkWidth = 38;

}  // namespace

TableViewCell::TableViewCell(MakeKey key, TableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : View(key, Rect::make(0, 0, 320, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {}

// Sized to the bounds at first use; layout resizes it later. Index 0 keeps it beneath the
// accessory view and delete button, which are added on top afterwards.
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
    // Added to the content view, not the cell, so it moves with the content's shift.
    contentView()->addSubview(textLabel_);
    setNeedsLayout();
  }
  return textLabel_;
}

std::shared_ptr<Label> TableViewCell::detailTextLabel() {
  // The Default style never has a detail label, so callers get null on every call and must check
  // for it.
  if (style_ == TableViewCellStyle::Default) return nullptr;
  if (!detailTextLabel_) {
    detailTextLabel_ = make<Label>();
    // Value1 places this label in the right half of the text area, so right alignment pushes it
    // against the accessory.
    if (style_ == TableViewCellStyle::Value1) detailTextLabel_->setTextAlignment(TextAlignment::Right);
    if (style_ == TableViewCellStyle::Subtitle) detailTextLabel_->setTextColor(subtitleGrey);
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
  // The old view is detached only while it is still this cell's child; one moved elsewhere is left
  // where it is.
  if (accessoryView_ && accessoryView_->superview().get() == this) accessoryView_->removeFromSuperview();
  accessoryView_ = std::move(view);
  if (accessoryView_) addSubview(accessoryView_);
  setNeedsLayout();
}

// A custom accessory view takes the place of the drawn detail button, so a cell that has one has
// no button to tap.
bool TableViewCell::hasAccessoryButton() const {
  return !accessoryView_ && (accessoryType_ == TableViewCellAccessoryType::DetailButton ||
                             accessoryType_ == TableViewCellAccessoryType::DetailDisclosureButton);
}

EdgeInsets TableViewCell::separatorInset() const {
  if (separatorInset_) return *separatorInset_;
  const auto table = tableView();
  return table ? table->separatorInset() : TableView::defaultSeparatorInset;
}

void TableViewCell::setSeparatorInset(EdgeInsets inset) {
  requireMainThread();
  separatorInset_ = inset;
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
  // An unchanged value returns early and asks for no layout.
  if (editing == editing_) return;
  editing_ = editing;
  setNeedsLayout();
}

void TableViewCell::setShowingDeleteConfirmation(bool showing) {
  // Repeated calls with the same value do nothing, so a second button is never made while one
  // shows.
  if (showing == showingDeleteConfirmation_) return;
  showingDeleteConfirmation_ = showing;
  setNeedsLayout();
  if (!showing) {
    if (deleteButton_) deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    return;
  }
  deleteButton_ = make<Button>();
  deleteButton_->setBackgroundColor(palette::destructive);
  deleteButton_->setTitle("Delete", ControlState::Normal);
  deleteButton_->setTitleColor(Color::white(), ControlState::Normal);
  // The action holds the cell only weakly; once the cell is gone, or out of a table, a tap does
  // nothing.
  deleteButton_->addAction(ControlEvent::TouchUpInside, [weakSelf = weak_from_this()] {
    const auto self = std::static_pointer_cast<TableViewCell>(weakSelf.lock());
    if (const auto table = self ? self->tableView() : nullptr) (void)table->tapDeleteConfirmationButton();
  });
  addSubview(deleteButton_);
}

bool TableViewCell::showsSelectionMark() const {
  const auto table = tableView();
  return editing_ && table && table->allowsMultipleSelectionDuringEditing();
}

void TableViewCell::layoutSubviews() {
  const Rect bounds = this->bounds();
  // What the content gives way to at its left and right: the selection mark, the delete button.
  const double shift = showsSelectionMark() ? selectionMarkWidth : showingDeleteConfirmation_ ? -deleteButtonWidth : 0;
  // The button sits at the right edge at full height: in a 320-wide cell its x is 246.
  if (deleteButton_) deleteButton_->setFrame(Rect::make(bounds.width() - deleteButtonWidth, 0, deleteButtonWidth, bounds.height()));
  double accessory = 0;
  if (accessoryView_) {
    const Size size = accessoryView_->frame().size;
    // A custom accessory keeps its own size and is centred vertically 15 in from the right. A
    // 30-wide view in a 320-wide cell lands at x 275 and takes 45 of room.
    accessory = size.width + margin;
    accessoryView_->setFrame(
        Rect::make(bounds.width() - margin - size.width, (bounds.height() - size.height) / 2, size.width, size.height));
  } else if (accessoryType_ != TableViewCellAccessoryType::None) {
    accessory = accessoryWidth;
  }
  // Without a content view there are no labels or image to place, since each is added to it.
  if (!contentView_) return;
  // The width is clamped at zero when the accessory is wider than the cell.
  contentView_->setFrame(Rect::make(shift, 0, std::max(0.0, bounds.width() - accessory), bounds.height()));

  const double width = contentView_->frame().width();
  const double height = bounds.height();
  double textLeft = margin;
  if (imageView_ && imageView_->image()) {
    Size size = imageView_->image()->size();
    // A picture taller than the row is shown smaller, to the row's height.
    if (size.height > height && size.height > 0) size = Size{size.width * height / size.height, height};
    imageView_->setFrame(Rect::make(margin, (height - size.height) / 2, size.width, size.height));
    // The text then starts after the picture and one more margin: a 30-wide picture gives a text
    // left of 60.
    textLeft += size.width + margin;
  }
  // In a 320-wide content view with no picture, this is 320 − 15 − 15 = 290.
  const double textWidth = std::max(0.0, width - textLeft - margin);
  const auto place = [](const std::shared_ptr<Label>& label, Rect frame) {
    if (label) label->setFrame(frame);
  };
  switch (style_) {
    case TableViewCellStyle::Default:
      place(textLabel_, Rect::make(textLeft, 0, textWidth, height));
      break;
    case TableViewCellStyle::Value1:
      // With a text width of 290, each label gets 145, the detail one starting at x 160.
      place(textLabel_, Rect::make(textLeft, 0, textWidth / 2, height));
      place(detailTextLabel_, Rect::make(textLeft + textWidth / 2, 0, textWidth / 2, height));
      break;
    case TableViewCellStyle::Subtitle:
      // The title and detail lines stack, each half the row: 22 high in a 44-high row.
      place(textLabel_, Rect::make(textLeft, 0, textWidth, height / 2));
      place(detailTextLabel_, Rect::make(textLeft, height / 2, textWidth, height / 2));
      break;
  }
}

void TableViewCell::draw(Canvas& canvas) const {
  const Rect area = bounds();
  canvas.fill(area, backgroundColor().value_or(Color::white()));
  const bool marks = showsSelectionMark();
  // The selection mark stands in for the row tint while it shows.
  if (selected_ && selectionStyle_ == TableViewCellSelectionStyle::Default && !marks) {
    canvas.fill(area, palette::rowSelection);
  }
  const EdgeInsets inset = separatorInset();
  // A 0.5-wide line centred 0.25 above the bottom lies wholly inside the bounds.
  canvas.line(Point{inset.left, area.height() - 0.25}, Point{area.width() - inset.right, area.height() - 0.25},
              palette::separator, 0.5);

  const double middle = area.height() / 2;
  if (marks) {
    // A 22-wide circle (radius 11) spanning x 11 to 33, inside the 38 of room the layout leaves
    // for it.
    const Rect mark = Rect::make(11, middle - 11, 22, 22);
    if (selected_) {
      canvas.fill(mark, tintColor(), 11);
      canvas.line(Point{16.5, middle}, Point{20.5, middle + 4}, Color::white(), 1.8);
      canvas.line(Point{20.5, middle + 4}, Point{27.5, middle - 4}, Color::white(), 1.8);
    } else {
      canvas.stroke(mark, palette::inactive, 1.2, 11);
    }
  }
  // Glyphs are skipped when a custom view fills the accessory room, while editing, and under the
  // delete button.
  if (accessoryView_ || editing_ || showingDeleteConfirmation_) return;
  // The glyphs sit in the accessory's room at the right.
  const double right = area.width() - margin;
  switch (accessoryType_) {
    case TableViewCellAccessoryType::None:
      return;
    case TableViewCellAccessoryType::DisclosureIndicator:
      canvas.line(Point{right - 8, middle - 7}, Point{right - 1, middle}, palette::separator, 2);
      canvas.line(Point{right - 1, middle}, Point{right - 8, middle + 7}, palette::separator, 2);
      return;
    case TableViewCellAccessoryType::Checkmark:
      canvas.line(Point{right - 16, middle}, Point{right - 10, middle + 6}, tintColor(), 2);
      canvas.line(Point{right - 10, middle + 6}, Point{right, middle - 6}, tintColor(), 2);
      return;
    case TableViewCellAccessoryType::DetailButton:
    case TableViewCellAccessoryType::DetailDisclosureButton: {
      const Rect circle = Rect::make(right - 22, middle - 11, 22, 22);
      canvas.stroke(circle, tintColor(), 1.2, 11);
      canvas.text("i", circle, TextStyle{.font = Font::boldSystemFontOfSize(15), .color = tintColor(),
                                        .alignment = TextAlignment::Center});
      return;
    }
  }
}

// Each set flag adds a word with a leading space; a cell with none set gives an empty string.
std::string TableViewCell::stateDescription() const {
  std::string state;
  if (selected_) state += " selected";
  if (editing_) state += " editing";
  if (showingDeleteConfirmation_) state += " delete-confirmation";
  return state;
}

}  // namespace platform
