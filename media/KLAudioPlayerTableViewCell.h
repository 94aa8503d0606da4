#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/KLTrackTableViewCell.h"

namespace platform {
class NowPlayingIndicatorView;
}

// A row of the audio player's queue: a track's row with a now-playing indicator as its
// accessory, and the mark of the current track. Main thread only.
class KLAudioPlayerTableViewCell : public KLTrackTableViewCell {
 public:
  using KLTrackTableViewCell::KLTrackTableViewCell;

  // A cell in the subtitle style with its indicator stopped.
  [[nodiscard]] static std::shared_ptr<KLAudioPlayerTableViewCell> makeCell(std::string reuseIdentifier);

  // 0 stopped, 1 playing, 2 paused.
  void setTrackState(std::int64_t state);
  [[nodiscard]] const std::shared_ptr<platform::NowPlayingIndicatorView>& indicator() const { return indicator_; }
  [[nodiscard]] bool isSelectedIndex() const { return isSelectedIndex_; }
  void setIsSelectedIndex(bool selected) { isSelectedIndex_ = selected; }

 private:
  std::shared_ptr<platform::NowPlayingIndicatorView> indicator_;
  bool isSelectedIndex_ = false;
};
