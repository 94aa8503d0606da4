/*
 * Registers the "KLFileCell" interface layout, which builds the cell's views and constraints in
 * code and connects its outlets. It also sets the cell up. After `awakeFromNib` it adds a
 * half-second long press that reaches the delegate the same way the detail button does.
 * `configureWithModel` fills the name and icon from an absolute path, and `prepareForReuse` clears
 * both before the row is reused.
 */
#include "files/KLFileCell.h"

#include <string>
#include <vector>

#include "files/KLFileManager.h"
#include "files/KLFileType.h"
#include "platform/base/Path.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

// The interface layout "KLFileCell": a 45-point row with a detail button, the icon 30 points
// square 15 in from the left, and the name beside it to the right edge.
struct KLFileCellLayout {
  static std::vector<std::shared_ptr<platform::View>> build(platform::InterfaceLayout::Outlets& outlets) {
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    // Every constraint is an equality with multiplier 1. For width and height, no target item and
    // `NotAnAttribute` make the constant a fixed size of 30 points.
    const auto tie = [](const std::shared_ptr<platform::View>& view, LayoutAttribute attribute,
                        std::optional<platform::LayoutItem> to, LayoutAttribute toAttribute, double constant) {
      return LayoutConstraint::constraintWithItem(view, attribute, platform::LayoutRelation::Equal, std::move(to),
                                                  toAttribute, 1, constant);
    };
    auto cell = platform::make<KLFileCell>();
    // Only the starting size; the constraints place the icon and name within whatever width the
    // content view gets.
    cell->setFrame(platform::Rect::make(0, 0, 320, 45));
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DetailButton);
    const auto content = cell->contentView();
    auto icon = platform::make<platform::ImageView>();
    auto title = platform::make<platform::Label>();
    title->setFont(platform::Font::systemFontOfSize(16));
    // Turned off so that only the constraints below position these views, with no size or place
    // taken from their frames.
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    title->setTranslatesAutoresizingMaskIntoConstraints(false);
    content->addSubview(icon);
    content->addSubview(title);
    // The title's right constant of -10 puts its edge 10 points in from the content's right edge.
    // Its top and bottom span the full row height.
    LayoutConstraint::activateConstraints({
        tie(icon, LayoutAttribute::Left, content, LayoutAttribute::Left, 15),
        tie(icon, LayoutAttribute::CenterY, content, LayoutAttribute::CenterY, 0),
        tie(icon, LayoutAttribute::Width, std::nullopt, LayoutAttribute::NotAnAttribute, 30),
        tie(icon, LayoutAttribute::Height, std::nullopt, LayoutAttribute::NotAnAttribute, 30),
        tie(title, LayoutAttribute::Left, icon, LayoutAttribute::Right, 10),
        tie(title, LayoutAttribute::Right, content, LayoutAttribute::Right, -10),
        tie(title, LayoutAttribute::Top, content, LayoutAttribute::Top, 0),
        tie(title, LayoutAttribute::Bottom, content, LayoutAttribute::Bottom, 0),
    });
    // Stored in the cell's weak outlets, so the accessors lock them and can return null.
    cell->titleLabel_ = title;
    cell->iconView_ = icon;
    // Connected under the name "cell", which is how the layout hands out the cell it made.
    outlets.connect("cell", cell);
    return {cell};
  }
};

namespace {

// Registered during static initialization of this file, before any code asks for the layout by
// name.
const platform::InterfaceLayout::Registration layout("KLFileCell", &KLFileCellLayout::build);

}  // namespace

void KLFileCell::setDelegate(std::weak_ptr<KLFileCellDelegate> delegate) { delegate_ = std::move(delegate); }

void KLFileCell::awakeFromNib() {
  KLTableViewCell::awakeFromNib();
  initializeCellViews();
}

void KLFileCell::initializeCellViews() {
  if (const auto icon = iconView()) icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  // The capture is weak because the cell owns the recognizer, and a strong capture would keep the
  // cell alive through it. `shared_from_this` requires that the cell is already owned by a
  // `shared_ptr`.
  touchAndHoldRecognizer_ = platform::make<platform::LongPressGestureRecognizer>(
      [weakSelf = std::weak_ptr(std::static_pointer_cast<KLFileCell>(shared_from_this()))](
          platform::GestureRecognizer& recognizer) {
        if (const auto self = weakSelf.lock()) self->handleLongPress(recognizer);
      });
  touchAndHoldRecognizer_->setMinimumPressDuration(0.5);
  addGestureRecognizer(touchAndHoldRecognizer_);
}

void KLFileCell::configureWithModel(const std::any& model) {
  // A model that is not a `std::string` leaves the cell unchanged.
  const auto* path = std::any_cast<std::string>(&model);
  if (!path) return;
  if (const auto title = titleLabel()) title->setText(platform::path::lastPathComponent(*path));
  const auto icon = iconView();
  if (!icon) return;
  // A directory gets the folder icon. Any other path gets the icon of its file type, as the
  // registry resolves it from the path.
  icon->setImage(KLFileManager::sharedInstance().isDirectory(*path)
                     ? KLFileType::iconForFolder()
                     : KLFileType::iconForFileType(KLFileType::fileTypeForFilePath(*path)));
}

void KLFileCell::handleLongPress(platform::GestureRecognizer& recognizer) {
  // Acts only when the press begins, so one hold asks for details once, not again as it changes or
  // ends.
  if (recognizer.state() == platform::GestureRecognizerState::Began) accessoryButtonTapped();
}

void KLFileCell::accessoryButtonTapped() {
  // Once the delegate is gone, the tap does nothing.
  if (const auto delegate = delegate_.lock()) delegate->accessoryButtonTappedForCell(*this);
}

void KLFileCell::prepareForReuse() {
  // The base class resets first, then the name and icon are cleared so that a reused row shows
  // nothing of its last entry.
  KLTableViewCell::prepareForReuse();
  if (const auto title = titleLabel()) title->setText("");
  if (const auto icon = iconView()) icon->setImage(nullptr);
}
