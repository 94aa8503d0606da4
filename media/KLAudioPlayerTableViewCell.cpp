/*
 * Builds the queue's rows: makeCell gives a subtitle-style cell with a clear image background and
 * a now-playing indicator as accessory, which setTrackState later switches.
 */
#include "media/KLAudioPlayerTableViewCell.h"

#include "platform/kits/NowPlayingIndicatorView.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<KLAudioPlayerTableViewCell> KLAudioPlayerTableViewCell::makeCell(std::string reuseIdentifier) {
  auto cell =
      platform::make<KLAudioPlayerTableViewCell>(platform::TableViewCellStyle::Subtitle, std::move(reuseIdentifier));
  cell->setUp();
  cell->imageView()->setBackgroundColor(platform::Color::clear());
  cell->indicator_ = platform::make<platform::NowPlayingIndicatorView>();
  cell->indicator_->sizeToFit();
  cell->setAccessoryView(cell->indicator_);
  return cell;
}

void KLAudioPlayerTableViewCell::setTrackState(std::int64_t state) {
  // The integer is cast straight to the indicator's state.
  indicator_->setState(static_cast<platform::NowPlayingIndicatorState>(state));
}
