#pragma once

#include <memory>

#include "platform/ui/Control.h"

namespace platform {

class Image;

// A value between a minimum and a maximum that a person sets by dragging a thumb along a
// track. The value is kept within the range (a new range moves it in). A drag sends
// touch-down, value-changed at every move, then touch-up inside or outside as the finger
// leaves the slider. Drawn as the track, the minimum side's picture left of the thumb and
// the maximum side's right of it, with the thumb over them at the value. Made with
// make<Slider>(frame). Main thread only.
class Slider : public Control {
 public:
  using Control::Control;

  [[nodiscard]] float value() const { return value_; }
  // What a program does: nothing is sent.
  void setValue(float value, bool animated = false);
  [[nodiscard]] float minimumValue() const { return minimum_; }
  void setMinimumValue(float minimum);
  [[nodiscard]] float maximumValue() const { return maximum_; }
  void setMaximumValue(float maximum);

  // The pictures of the thumb and of the track left and right of it, for one state (the
  // normal one serves the others).
  [[nodiscard]] std::shared_ptr<Image> thumbImage() const { return thumbImage_; }
  void setThumbImage(std::shared_ptr<Image> image, ControlState state);
  [[nodiscard]] std::shared_ptr<Image> minimumTrackImage() const { return minimumTrackImage_; }
  void setMinimumTrackImage(std::shared_ptr<Image> image, ControlState state);
  [[nodiscard]] std::shared_ptr<Image> maximumTrackImage() const { return maximumTrackImage_; }
  void setMaximumTrackImage(std::shared_ptr<Image> image, ControlState state);

  // What a person's drag does: a touch on the thumb, moves to values, and the finger lifted
  // inside the slider or outside it. Nothing for a disabled or hidden slider; a move or an
  // end without a touch first is ignored.
  void touchDownOnThumb();
  void dragThumbToValue(float value);
  enum class Release { Inside, Outside };
  void releaseThumb(Release where);
  [[nodiscard]] bool isTracking() const { return tracking_; }

  // Where the thumb is drawn, in the slider's coordinates.
  [[nodiscard]] Rect thumbRect() const;

  void draw(Canvas& canvas) const override;
  // A touch anywhere on the slider takes the thumb, which then follows the finger across.
  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  // [ value=V of A...B]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  [[nodiscard]] float clamped(float value) const;
  [[nodiscard]] Size thumbSize() const;
  // The value under a point of the window, by the thumb's centre.
  [[nodiscard]] float valueAt(Point locationInWindow) const;

  float value_ = 0;
  float minimum_ = 0;
  float maximum_ = 1;
  std::shared_ptr<Image> thumbImage_;
  std::shared_ptr<Image> minimumTrackImage_;
  std::shared_ptr<Image> maximumTrackImage_;
  bool tracking_ = false;
};

}  // namespace platform
