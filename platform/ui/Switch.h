#pragma once

#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"

namespace platform {

// An on/off switch, drawn as a rounded track with a round knob: on, the track green and the
// knob at the right; off, the track white with a grey rim and the knob at the left; greyed
// while disabled. A person's tap flips it, then sends its value-changed actions; setOn() from
// the program sends nothing. Made with make<Switch>(). Main thread only.
class Switch : public Control {
 public:
  static constexpr Size defaultSize{51, 31};

  explicit Switch(MakeKey key, Rect frame = Rect{Point{}, defaultSize});

  static constexpr Color onTint{0.3, 0.85, 0.39, 1};

  [[nodiscard]] bool isOn() const { return on_; }
  void setOn(bool on, bool animated);

  void draw(Canvas& canvas) const override;

 protected:
  // [ on][ disabled][ highlighted]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  bool on_ = false;
};

}  // namespace platform
