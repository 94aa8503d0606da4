/*
 * Runs one window's screen life and its input. setRootViewController swaps the root's view in at
 * index 0 inside an appearance transition. setHidden brackets the frontmost controller's
 * appearance calls around the base class's hide. sendTouch keeps one TouchUnderWay in touch_ from
 * Began to Ended or Cancelled, and hands each phase to the hit view, to the recognizers gathered
 * up its superview chain, or to one ancestor that took the touch as a drag. Scroll, pinch and the
 * key path stop at the first view or controller that accepts, and scheduleLayoutPass merges layout
 * requests into one main-queue block.
 */
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/Application.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

namespace platform {

namespace {

// How far a finger may stray before its touch is a drag rather than a tap or a press.
constexpr double dragSlop = 10;

bool isRecognizing(const GestureRecognizer& recognizer) {
  return recognizer.state() == GestureRecognizerState::Began || recognizer.state() == GestureRecognizerState::Changed;
}

}  // namespace

// The qualified call skips Window's override, so construction neither checks the thread nor looks
// for a frontmost controller.
Window::Window(MakeKey key, Rect frame) : View(key, frame) { View::setHidden(true); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  requireMainThread();
  if (controller == rootViewController_) return;
  auto former = std::exchange(rootViewController_, controller);
  const auto host = isHidden() ? ui_detail::HostAppearance::Hidden : ui_detail::HostAppearance::Shown;
  ui_detail::transitionAppearance(host, former, controller, false, [&] {
    // A former root whose view never loaded, or whose view now sits under another superview, is
    // left where it is.
    if (former && former->isViewLoaded() && former->view()->superview().get() == this) {
      former->view()->removeFromSuperview();
    }
    if (!controller) return;
    const auto view = controller->view();
    view->setFrame(bounds());
    // Index 0 keeps the new root's view behind views already presented over it.
    insertSubviewAtIndex(view, 0);
  });
  // Lays out at once, so presented controllers are placed again over the new root.
  layoutIfNeeded();
}

void Window::makeKeyAndVisible() {
  requireMainThread();
  // A window that is already key is neither set nor announced again, but is still shown below.
  if (!isKeyWindow()) {
    // The window must be owned by a shared_ptr: with no owner, shared_from_this throws
    // std::bad_weak_ptr.
    Application::sharedApplication().setKeyWindow({}, std::static_pointer_cast<Window>(shared_from_this()));
    NotificationCenter::defaultCenter().post(didBecomeKeyNotification, this);
  }
  setHidden(false);
}

bool Window::isKeyWindow() const { return Application::sharedApplication().keyWindow().get() == this; }

void Window::setHidden(bool hidden) {
  requireMainThread();
  if (hidden == isHidden()) return;
  const auto frontmost = frontmostViewController();
  // Hiding passes false and showing passes true, and the end call comes after the change. With no
  // root, the window just changes and no controller is told.
  if (frontmost) frontmost->beginAppearanceTransition(!hidden, false);
  View::setHidden(hidden);
  if (frontmost) frontmost->endAppearanceTransition();
  if (!hidden) NotificationCenter::defaultCenter().post(didBecomeVisibleNotification, this);
}

void Window::layoutSubviews() {
  // A new size (a rotation, a resized desktop window) reaches the screens shown.
  if (!rootViewController_) return;
  // A root view that was moved into another superview keeps its own frame.
  if (rootViewController_->isViewLoaded() && rootViewController_->view()->superview().get() == this) {
    rootViewController_->view()->setFrame(bounds());
  }
  // Then what is presented over it, in front of what presented it.
  for (auto controller = rootViewController_->presentedViewController(); controller;
       controller = controller->presentedViewController()) {
    // Goes from the root outward, so each controller is placed after the one that presented it.
    controller->placePresentedView();
  }
}


// Recognizers already destroyed count as not recognizing.
bool Window::TouchUnderWay::recognized() const {
  return std::any_of(recognizers.begin(), recognizers.end(), [](const auto& weakRecognizer) {
    const auto recognizer = weakRecognizer.lock();
    return recognizer && isRecognizing(*recognizer);
  });
}

// The strong copies keep each recognizer alive while it is being called.
std::vector<std::shared_ptr<GestureRecognizer>> Window::TouchUnderWay::aliveRecognizers() const {
  std::vector<std::shared_ptr<GestureRecognizer>> alive;
  for (const auto& recognizer : recognizers) {
    if (auto held = recognizer.lock()) alive.push_back(std::move(held));
  }
  return alive;
}

// The flag makes a touch cancelled on Moved stay cancelled when Ended or Cancelled comes, and it
// stops touchesMoved and touchesEnded from reaching the view.
void Window::TouchUnderWay::cancelInView(const Touch& touch) {
  if (viewCancelled) return;
  viewCancelled = true;
  if (const auto touched = view.lock()) touched->touchesCancelled(touch);
}

void Window::sendTouch(TouchPhase phase, Point location, int tapCount) {
  requireMainThread();
  if (phase == TouchPhase::Began) {
    // Goes through the Cancelled path below, which resets touch_ before the new hit test.
    if (!touch_.view.expired()) sendTouch(TouchPhase::Cancelled, location);
    const auto view = hitTest(location);
    // With nothing hit, touch_ stays empty, so the later phases of this touch return early.
    if (!view) return;
    // A tapCount of 0 or less is stored as 1.
    touch_ = TouchUnderWay{view, location, std::max(1, tapCount)};
    // The recognizers of the view and of those around it all watch the touch.
    for (auto watched = view; watched; watched = watched->superview()) {
      for (const auto& recognizer : watched->gestureRecognizers()) touch_.recognizers.push_back(recognizer);
    }
  }
  // If the view died during the touch, every later phase is dropped, and so are the recognizers'
  // end calls.
  const auto view = touch_.view.lock();
  if (!view) return;
  const Touch touch{phase, location, touch_.tapCount};
  // Measured from where the touch began. From (100,100) to (106,108) the distance is 10, which is
  // not above dragSlop, so it is not yet a drag.
  const Point translation{location.x - touch_.start.x, location.y - touch_.start.y};
  switch (phase) {
    case TouchPhase::Began:
      for (const auto& recognizer : touch_.aliveRecognizers()) recognizer->touchesBegan();
      view->touchesBegan(touch);
      return;
    case TouchPhase::Moved:
      // Once a view takes the drag, each later move goes only to that view.
      if (const auto dragger = touch_.dragger.lock()) {
        dragger->dragMoved(translation);
        return;
      }
      // A gesture recognized meanwhile (a long press) takes the touch from the view.
      if (touch_.recognized()) {
        touch_.cancelInView(touch);
        return;
      }
      if (std::hypot(translation.x, translation.y) > dragSlop) {
        // Too far for a press: the recognizers waiting for one fail.
        for (const auto& recognizer : touch_.aliveRecognizers()) recognizer->touchesCancelled();
        // Cleared so the end of the touch does not tell these recognizers again.
        touch_.recognizers.clear();
        // Checks the innermost view first, and the first view that accepts takes the drag.
        for (auto candidate = view; candidate; candidate = candidate->superview()) {
          if (!candidate->shouldBeginDrag(touch_.start, translation)) continue;
          touch_.dragger = candidate;
          touch_.cancelInView(touch);
          candidate->dragMoved(translation);
          return;
        }
      }
      // Below the slop, or when no view took the drag, the moves still reach the view. Each later
      // move past the slop asks the views again.
      if (!touch_.viewCancelled) view->touchesMoved(touch);
      return;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
      // Over, whatever the calls below do.
      TouchUnderWay ended = std::exchange(touch_, TouchUnderWay{});
      if (const auto dragger = ended.dragger.lock()) {
        dragger->dragEnded(translation);
      } else if (phase == TouchPhase::Cancelled || ended.recognized()) {
        ended.cancelInView(touch);
      } else if (!ended.viewCancelled) {
        view->touchesEnded(touch);
      }
      // The recognizers are told after the view, and the list is empty when a drag took over.
      for (const auto& recognizer : ended.aliveRecognizers()) {
        if (phase == TouchPhase::Ended) {
          recognizer->touchesEnded();
        } else {
          recognizer->touchesCancelled();
        }
      }
      return;
    }
  }
}

void Window::sendScrollWheel(Point location, Point delta) {
  requireMainThread();
  // Views that are not scroll views are skipped. A scroll view that cannot move by delta passes
  // the wheel on to its ancestors.
  for (auto view = hitTest(location); view; view = view->superview()) {
    const auto scrollView = std::dynamic_pointer_cast<ScrollView>(view);
    if (scrollView && scrollView->scrollBy(delta)) return;
  }
}

void Window::sendPinch(Point location, double scale) {
  requireMainThread();
  for (auto view = hitTest(location); view; view = view->superview()) {
    if (view->pinchBy(scale)) return;
  }
}

void Window::sendKey(const KeyPress& press) {
  requireMainThread();
  if (press.key == Key::Escape) {
    const auto frontmost = frontmostViewController();
    // Escape is offered only to a presented controller, never to the root. If that controller
    // declines, the key falls through to the first responder.
    if (frontmost && frontmost != rootViewController_ && frontmost->performEscape()) return;
  }
  if (const auto responder = firstResponder()) responder->keyPressed(press);
}

void Window::scheduleLayoutPass() {
  // Requests that arrive before the block runs add nothing, so they end in a single
  // layoutIfNeeded.
  if (layoutPassScheduled_) return;
  layoutPassScheduled_ = true;
  // The block holds a weak reference, so a window destroyed before the block runs is not kept
  // alive and gets no layout.
  DispatchQueue::main().async([weakWindow = weak_from_this()] {
    const auto window = std::static_pointer_cast<Window>(weakWindow.lock());
    if (!window) return;
    // The flag is cleared before the layout, so a layout that asks for another pass schedules a
    // new block.
    window->layoutPassScheduled_ = false;
    window->layoutIfNeeded();
  });
}

std::shared_ptr<ViewController> Window::frontmostViewController() const {
  auto frontmost = rootViewController_;
  while (frontmost && frontmost->presentedViewController()) frontmost = frontmost->presentedViewController();
  return frontmost;
}

}  // namespace platform
