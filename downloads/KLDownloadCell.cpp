/*
 * Builds and drives one row of the downloads list. The registered interface layout
 * "KLDownloadCell" constructs the cell, its icon, five labels and a striped progress bar in code.
 * It pins each view to the content view with constant constraints and hands the views to the
 * cell's members. awakeFromNib styles the bar and installs a long-press recognizer.
 * configureWithModel fills the row from a KLFile, prepareForReuse clears it, and a long press
 * reaches the cell's delegate as an accessory tap.
 */
#include "downloads/KLDownloadCell.h"

#include <optional>
#include <string>
#include <vector>

#include "files/KLFile.h"
#include "files/KLFileType.h"
#include "platform/kits/StripedProgressBar.h"
#include "platform/ui/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceLayout.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"

namespace {

// Where a view sits in the row: its top and height, and across, two of its left inset,
// width and right inset.
struct Placement {
  // place() adds a constraint only for each field that is set. A view given left and right
  // stretches with the content, while one given width and right keeps a fixed width at the right
  // edge.
  double top;
  double height;
  std::optional<double> left{};
  std::optional<double> width{};
  std::optional<double> right{};
};

void place(const std::shared_ptr<platform::View>& view, const std::shared_ptr<platform::View>& content,
           const Placement& placement) {
  using platform::LayoutAttribute;
  using platform::LayoutConstraint;
  // The view's attribute is set equal to the same attribute of the content view, with multiplier
  // 1, offset by the constant.
  const auto toContent = [&](LayoutAttribute attribute, double constant) {
    return LayoutConstraint::constraintWithItem(view, attribute, platform::LayoutRelation::Equal, content, attribute,
                                                1, constant);
  };
  // With no second item, the constant is an absolute size in points.
  const auto fixed = [&](LayoutAttribute attribute, double size) {
    return LayoutConstraint::constraintWithItem(view, attribute, platform::LayoutRelation::Equal, std::nullopt,
                                                LayoutAttribute::NotAnAttribute, 1, size);
  };
  std::vector<std::shared_ptr<LayoutConstraint>> constraints{toContent(LayoutAttribute::Top, placement.top),
                                                             fixed(LayoutAttribute::Height, placement.height)};
  if (placement.left) constraints.push_back(toContent(LayoutAttribute::Left, *placement.left));
  if (placement.width) constraints.push_back(fixed(LayoutAttribute::Width, *placement.width));
  // The inset is negated because the view's right edge lies left of the content's: right = 10
  // gives view.right = content.right − 10.
  if (placement.right) constraints.push_back(toContent(LayoutAttribute::Right, -*placement.right));
  // Autoresizing translation is turned off so it adds no conflicting constraints. The view is
  // added before activation because constraints between views need a common ancestor.
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  content->addSubview(view);
  LayoutConstraint::activateConstraints(constraints);
}

std::shared_ptr<platform::Label> makeLabel(double fontSize, platform::Color color, platform::TextAlignment alignment) {
  auto label = platform::make<platform::Label>();
  label->setFont(platform::Font::systemFontOfSize(fontSize));
  label->setTextColor(color);
  label->setTextAlignment(alignment);
  return label;
}

// The icon's left inset of 10, plus its width of 44, plus a gap of 10 gives 64.
constexpr double kTextLeft = 64;
// The lines stack down the row: the title spans 6–26, the figures 27–42, the status 43–58, and the
// bar 62–68.
constexpr double kFiguresLineTop = 27;
constexpr double kStatusLineTop = 43;
constexpr double kSmallFont = 12;
constexpr platform::Color kFigureGrey{0.45, 0.45, 0.45, 1};

}  // namespace

// The interface layout "KLDownloadCell": a 75-point row with the icon 44 points square at
// the left; beside it the name, then the sizes with the speed at the right, then the time
// left with the status at the right, and the bar along the bottom.
struct KLDownloadCellLayout {
  // Only the cell is returned, and it is connected to the outlets under "cell".
  static std::vector<std::shared_ptr<platform::View>> build(platform::InterfaceLayout::Outlets& outlets) {
    using platform::TextAlignment;
    auto cell = platform::make<KLDownloadCell>();
    cell->setFrame(platform::Rect::make(0, 0, 320, 75));
    const auto content = cell->contentView();
    auto icon = platform::make<platform::ImageView>();
    auto title = makeLabel(16, platform::Color::black(), TextAlignment::Left);
    auto downloaded = makeLabel(kSmallFont, kFigureGrey, TextAlignment::Left);
    auto speed = makeLabel(kSmallFont, kFigureGrey, TextAlignment::Right);
    auto time = makeLabel(kSmallFont, kFigureGrey, TextAlignment::Left);
    auto status = makeLabel(kSmallFont, platform::View::systemTintColor(), TextAlignment::Right);
    auto bar = platform::make<platform::StripedProgressBar>();
    // A top of 15.5 centres the 44-point icon in the 75-point row: (75 − 44) / 2 = 15.5.
    place(icon, content, {.top = 15.5, .height = 44, .left = 10, .width = 44});
    place(title, content, {.top = 6, .height = 20, .left = kTextLeft, .right = 10});
    // The right inset of 120 leaves room for the speed label: its width of 100, plus its inset of
    // 10, plus a gap of 10.
    place(downloaded, content, {.top = kFiguresLineTop, .height = 15, .left = kTextLeft, .right = 120});
    place(speed, content, {.top = kFiguresLineTop, .height = 15, .width = 100, .right = 10});
    // The same rule applies here: 130 = 110 (status width) + 10 + 10.
    place(time, content, {.top = kStatusLineTop, .height = 15, .left = kTextLeft, .right = 130});
    place(status, content, {.top = kStatusLineTop, .height = 15, .width = 110, .right = 10});
    place(bar, content, {.top = 62, .height = 6, .left = kTextLeft, .right = 10});
    cell->iconView_ = icon;
    cell->titleLabel_ = title;
    cell->downloadedLabel_ = downloaded;
    cell->speedLabel_ = speed;
    cell->timeRemainingLabel_ = time;
    cell->statusLabel_ = status;
    cell->progressBar_ = bar;
    outlets.connect("cell", cell);
    return {cell};
  }
};

namespace {

// The layout is registered under "KLDownloadCell" during static initialization.
const platform::InterfaceLayout::Registration layout("KLDownloadCell", &KLDownloadCellLayout::build);

constexpr platform::Color kTrackGrey{0.9, 0.9, 0.9, 1.0};

}  // namespace

void KLDownloadCell::setDelegate(std::weak_ptr<KLDownloadCellDelegate> delegate) { delegate_ = std::move(delegate); }

void KLDownloadCell::awakeFromNib() {
  KLTableViewCell::awakeFromNib();
  initializeCellViews();
}

void KLDownloadCell::initializeCellViews() {
  // Each view is used only if the layout connected it.
  if (const auto bar = progressBar()) {
    bar->setStyle(platform::StripedProgressBarStyle::Flat);
    bar->setBackgroundColor(kTrackGrey);
    // The bar takes the cell's tint colour as it is at this moment.
    bar->setProgressTintColors({tintColor()});
    bar->setHidesStripes(true);
    bar->setHidesTrack(true);
    bar->setBehavior(platform::StripedProgressBarBehavior::Default);
    bar->setProgress(0, false);
  }
  if (const auto icon = iconView()) icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  // The cell owns the recognizer, so the handler holds the cell only weakly. shared_from_this()
  // requires the cell to be owned by a shared_ptr by the time this runs.
  touchAndHoldRecognizer_ = platform::make<platform::LongPressGestureRecognizer>(
      [weakSelf = std::weak_ptr(std::static_pointer_cast<KLDownloadCell>(shared_from_this()))](
          platform::GestureRecognizer& recognizer) {
        if (const auto self = weakSelf.lock()) self->handleLongPress(recognizer);
      });
  // A press must last half a second before it counts.
  touchAndHoldRecognizer_->setMinimumPressDuration(0.5);
  addGestureRecognizer(touchAndHoldRecognizer_);
}

void KLDownloadCell::configureWithModel(const std::any& model) {
  // The pointer form of any_cast yields null on a type mismatch. A model that is not a KLFile, or
  // is a null one, leaves the row unchanged.
  const auto* record = std::any_cast<std::shared_ptr<KLFile>>(&model);
  if (!record || !*record) return;
  // A file with no name shows an empty title.
  if (const auto title = titleLabel()) title->setText((*record)->file().value_or(""));
  if (const auto icon = iconView()) {
    icon->setImage(KLFileType::iconForFileType(KLFileType::fileTypeForExtension((*record)->extension())));
  }
  // The time starts at "00:00:00" and the speed is blank; the downloaded and status labels are
  // left as they are.
  if (const auto time = timeRemainingLabel()) time->setText("00:00:00");
  if (const auto speed = speedLabel()) speed->setText("");
}

void KLDownloadCell::prepareForReuse() {
  KLTableViewCell::prepareForReuse();
  // Clearing the row and dropping the delegate keeps a reused cell from showing or reporting a
  // previous download.
  for (const auto& label : {titleLabel(), timeRemainingLabel(), downloadedLabel(), speedLabel()}) {
    if (label) label->setText("");
  }
  if (const auto icon = iconView()) icon->setImage(nullptr);
  delegate_.reset();
  // The bar returns to zero without animation.
  if (const auto bar = progressBar()) bar->setProgress(0, false);
}

void KLDownloadCell::handleLongPress(platform::GestureRecognizer& recognizer) {
  // Only the Began state triggers the call, so one hold produces one call.
  if (recognizer.state() == platform::GestureRecognizerState::Began) accessoryButtonTapped();
}

void KLDownloadCell::accessoryButtonTapped() {
  // The delegate is weak: once it is gone the tap does nothing, and the returned value is ignored.
  if (const auto delegate = delegate_.lock()) (void)delegate->accessoryButtonTappedForCell(*this);
}
