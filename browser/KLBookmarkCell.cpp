/*
 * Lays out the bookmark row on top of the subtitle cell's own layout, fixing the icon's size and
 * the labels' left edge.
 */
#include "browser/KLBookmarkCell.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

KLBookmarkCell::KLBookmarkCell(platform::MakeKey key, std::optional<std::string> reuseIdentifier)
    : TableViewCell(key, platform::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {}

void KLBookmarkCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const auto& icon = imageView();
  // With rows 35 points high, a 20-point icon at y 7.5 sits centered: (35 − 20) / 2 = 7.5.
  icon->setFrame(platform::Rect::make(icon->frame().origin.x, 7.5, 20, 20));
  icon->setClipsToBounds(true);
  icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  for (const auto& label : {textLabel(), detailTextLabel()}) {
    platform::Rect frame = label->frame();
    frame.origin.x = 47;
    label->setFrame(frame);
  }
}
