#pragma once

#include <functional>
#include <memory>

#include "platform/base/Date.h"
#include "platform/ui/Make.h"

namespace platform {

class Timer;
class View;

enum class GestureRecognizerState { Possible, Began, Changed, Ended, Cancelled, Failed };

// Watches the touches on its view and calls its action as a gesture begins, changes and
// ends. A recognizer gets the touches on its view from whoever delivers them (the display,
// a test); after a gesture ends, fails or is cancelled it is possible again. Made with
// make<Recognizer-kind>(action); owned by its view, which it holds weakly. Main thread only.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  // The target and action of the platform: the closure holds what it acts on weakly.
  GestureRecognizer(MakeKey key, std::function<void(GestureRecognizer&)> action);
  virtual ~GestureRecognizer();
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  [[nodiscard]] GestureRecognizerState state() const { return state_; }
  [[nodiscard]] std::shared_ptr<View> view() const { return view_.lock(); }

  // A finger touches the view, lifts, or the touch is taken away (by a call, say).
  virtual void touchesBegan() {}
  virtual void touchesEnded() {}
  virtual void touchesCancelled() {}

 protected:
  // Moves to `state`; the action runs for every state but Possible and Failed. A gesture
  // that is over becomes possible again at once.
  void setState(GestureRecognizerState state);

 private:
  friend class View;  // sets view_

  std::function<void(GestureRecognizer&)> action_;
  std::weak_ptr<View> view_;
  GestureRecognizerState state_ = GestureRecognizerState::Possible;
};

// A press held in place: begins once the finger has stayed on the view for the minimum
// press duration (on platform::clock's monotonic time, so virtual time drives it in
// tests), and ends when the finger lifts. A finger lifted sooner makes it fail.
class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;
  ~LongPressGestureRecognizer() override;

  [[nodiscard]] TimeInterval minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(TimeInterval duration);

  void touchesBegan() override;
  void touchesEnded() override;
  void touchesCancelled() override;

 private:
  // Ends the touch: `held` while the gesture has begun, else Failed.
  void finishTouch(GestureRecognizerState held);

  TimeInterval minimumPressDuration_ = 0.5;
  std::shared_ptr<Timer> pressTimer_;
};

}  // namespace platform
