#pragma once

#include <string>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/View.h"

namespace platform {

// Gloss: a shine over the bar. Flat: none.
enum class StripedProgressBarStyle { Gloss, Flat };
// How the bar moves on its own: Default, not at all (the bar shows the progress as set).
enum class StripedProgressBarBehavior { Default };

// A horizontal bar filled from the left as far as its progress, in its tint colours (a
// gradient from the first to the last), with diagonal stripes over the filled part and a
// track under the rest, either of which may be hidden. The progress stays within 0 to 1: a
// value below is empty, above full, and a value that is not a number shows as empty. A
// change of progress with animation is recorded on the layer under progressAnimationKey.
// Made with make<StripedProgressBar>(frame). Main thread only.
class StripedProgressBar : public View {
 public:
  static constexpr const char* progressAnimationKey = "progress";

  using View::View;

  [[nodiscard]] StripedProgressBarStyle style() const { return style_; }
  void setStyle(StripedProgressBarStyle style);
  // Empty (the default): the view's tint colour alone.
  [[nodiscard]] const std::vector<Color>& progressTintColors() const { return progressTintColors_; }
  void setProgressTintColors(std::vector<Color> colors);
  [[nodiscard]] bool hidesStripes() const { return hidesStripes_; }
  void setHidesStripes(bool hides);
  [[nodiscard]] bool hidesTrack() const { return hidesTrack_; }
  void setHidesTrack(bool hides);
  [[nodiscard]] StripedProgressBarBehavior behavior() const { return behavior_; }
  void setBehavior(StripedProgressBarBehavior behavior);

  [[nodiscard]] double progress() const { return progress_; }
  void setProgress(double progress, bool animated);

  // The progress as a percentage: "42%".
  [[nodiscard]] std::string contentDescription() const override;
  // The background, the track unless hidden, the filled part from the left with its stripes
  // unless hidden, and the gloss over it in the gloss style.
  void draw(Canvas& canvas) const override;

 private:
  StripedProgressBarStyle style_ = StripedProgressBarStyle::Gloss;
  std::vector<Color> progressTintColors_;
  bool hidesStripes_ = false;
  bool hidesTrack_ = false;
  StripedProgressBarBehavior behavior_ = StripedProgressBarBehavior::Default;
  double progress_ = 0;
};

}  // namespace platform
