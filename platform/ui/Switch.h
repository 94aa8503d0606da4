#pragma once

#include <string>

#include "platform/ui/Control.h"

namespace platform {

// An on/off switch. A person's tap flips it, then sends its value-changed actions;
// setOn() from the program sends nothing. Made with make<Switch>(). Main thread only.
class Switch : public Control {
 public:
  static constexpr Size defaultSize{51, 31};

  explicit Switch(MakeKey key, Rect frame = Rect{Point{}, defaultSize});

  [[nodiscard]] bool isOn() const { return on_; }
  void setOn(bool on, bool animated);

 protected:
  // [ on][ disabled][ highlighted]
  [[nodiscard]] std::string stateDescription() const override;

 private:
  bool on_ = false;
};

}  // namespace platform
