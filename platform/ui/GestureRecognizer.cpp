/*
 * Drives recognizers through their states. setState runs the action for active states and returns
 * finished gestures to Possible. A long press arms a one-shot timer in touchesBegan, and the timer
 * firing begins the gesture. Lifting or cancelling while pressTimer_ is still set stops the timer
 * and fails the gesture; once it has fired, they end or cancel it instead.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/runtime/ThreadRules.h"
#include "platform/runtime/Timer.h"

namespace platform {

GestureRecognizer::GestureRecognizer(MakeKey /*key*/, std::function<void(GestureRecognizer&)> action)
    : action_(std::move(action)) {}

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::setState(GestureRecognizerState state) {
  state_ = state;
  if (state != GestureRecognizerState::Possible && state != GestureRecognizerState::Failed && action_) {
    // Held: the action may remove this recognizer from its view.
    const auto self = shared_from_this();
    action_(*this);
  }
  if (state == GestureRecognizerState::Ended || state == GestureRecognizerState::Cancelled ||
      state == GestureRecognizerState::Failed) {
    // The reset comes after the action ran, so the action still reads Ended or Cancelled through
    // state().
    state_ = GestureRecognizerState::Possible;
  }
}

LongPressGestureRecognizer::~LongPressGestureRecognizer() {
  if (pressTimer_) pressTimer_->invalidate();
}

void LongPressGestureRecognizer::setMinimumPressDuration(TimeInterval duration) {
  requireMainThread();
  minimumPressDuration_ = duration;
}

void LongPressGestureRecognizer::touchesBegan() {
  requireMainThread();
  // A new touch is ignored while a press waits or a gesture is under way.
  if (state() != GestureRecognizerState::Possible || pressTimer_) return;
  pressTimer_ = Timer::scheduledTimer(
      minimumPressDuration_, Timer::Repeats::No,
      [weakSelf = std::weak_ptr(std::static_pointer_cast<LongPressGestureRecognizer>(shared_from_this()))](Timer&) {
        const auto self = weakSelf.lock();
        if (!self) return;
        // Cleared before setState, so a later finishTouch treats the press as begun rather than
        // still waiting.
        self->pressTimer_.reset();
        self->setState(GestureRecognizerState::Began);
      });
}

void LongPressGestureRecognizer::touchesEnded() {
  requireMainThread();
  finishTouch(GestureRecognizerState::Ended);
}

void LongPressGestureRecognizer::touchesCancelled() {
  requireMainThread();
  finishTouch(GestureRecognizerState::Cancelled);
}

void LongPressGestureRecognizer::finishTouch(GestureRecognizerState held) {
  if (pressTimer_) {
    pressTimer_->invalidate();
    pressTimer_.reset();
    setState(GestureRecognizerState::Failed);
    return;
  }
  if (state() == GestureRecognizerState::Began || state() == GestureRecognizerState::Changed) setState(held);
}

}  // namespace platform
