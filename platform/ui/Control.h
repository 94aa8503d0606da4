#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

enum class ControlEvent { TouchDown, TouchUpInside, TouchUpOutside, ValueChanged };
enum class ControlState { Normal, Highlighted, Disabled };

// A view that turns a person's touches into actions, run for the events they were added
// for: a touch highlights it while the finger is on it, and one that ends on it is a tap. It
// keeps its touches from the views around it (a row's tap is not its button's). Made with
// make<Control-kind>(). Main thread only.
class Control : public View {
 public:
  using View::View;

  [[nodiscard]] bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool enabled);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);
  // Disabled, else highlighted, else normal.
  [[nodiscard]] ControlState state() const;

  // The target and action of the platform: the closure holds what it acts on (weakly, when
  // that may go first).
  void addAction(ControlEvent event, std::function<void()> action);
  // Runs the actions added for `event`, in the order they were added, whatever the state.
  void sendActionsForControlEvents(ControlEvent event);
  // What a person's tap does: the touch-up-inside actions, unless the control is disabled
  // or hidden.
  void tap();

  void touchesBegan(const Touch& touch) override;
  void touchesMoved(const Touch& touch) override;
  void touchesEnded(const Touch& touch) override;
  void touchesCancelled(const Touch& touch) override;

 protected:
  // [ disabled][ highlighted]
  [[nodiscard]] std::string stateDescription() const override;
  // Whether the touch is over the control now.
  [[nodiscard]] bool isUnder(const Touch& touch) const;

 private:

  std::vector<std::pair<ControlEvent, std::function<void()>>> actions_;
  bool enabled_ = true;
  bool highlighted_ = false;
};

}  // namespace platform
