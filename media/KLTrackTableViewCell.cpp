/*
 * Sets up the track rows: makeCell builds a subtitle-style cell and styles it, reuse clears its
 * texts, and each layout pass lets the standard layout run before moving the picture and texts to
 * fixed places.
 */
#include "media/KLTrackTableViewCell.h"

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

std::shared_ptr<KLTrackTableViewCell> KLTrackTableViewCell::makeCell(std::string reuseIdentifier) {
  // Set up once made: the cell's own views need it to be shared already.
  auto cell = platform::make<KLTrackTableViewCell>(platform::TableViewCellStyle::Subtitle, std::move(reuseIdentifier));
  cell->setUp();
  return cell;
}

void KLTrackTableViewCell::setUp() {
  setBackgroundColor(platform::Color::clear());
  imageView()->setContentMode(platform::ContentMode::ScaleAspectFit);
  imageView()->setImage(platform::Image::imageNamed("noAtwork.png"));
}

void KLTrackTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  textLabel()->setText("");
  if (const auto detail = detailTextLabel()) detail->setText("");
}

void KLTrackTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  imageView()->setFrame(platform::Rect::make(5, 1, 47.5, 48));
  // Only the x moves, so each label keeps the width, top and height the standard layout gave it; a
  // missing detail label is skipped.
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    if (!label) continue;
    auto frame = label->frame();
    frame.origin.x = 64;
    label->setFrame(frame);
  }
}
