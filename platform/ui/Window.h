#pragma once

#include <memory>
#include <vector>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

namespace platform {

class GestureRecognizer;
class ViewController;

// The root of a view tree on the screen. It shows its root view controller's view (and what
// is presented over it) filling it, hands touches and keys to its views, remembers its first
// responder and runs the layout passes its views ask for. Made with
// make<Window>(frame); once made key, the application keeps it for good. A window starts
// hidden; when it shows or hides, its frontmost controller (the root, or the last one
// presented over it) appears or disappears. Main thread only.
class Window : public View {
 public:
  // Posted with the window as object when it becomes the key window, and when it shows.
  static constexpr const char* didBecomeKeyNotification = "WindowDidBecomeKeyNotification";
  static constexpr const char* didBecomeVisibleNotification = "WindowDidBecomeVisibleNotification";

  Window(MakeKey key, Rect frame);

  [[nodiscard]] std::shared_ptr<ViewController> rootViewController() const { return rootViewController_; }
  // Puts the controller's view in the window, filling it and behind anything presented, in
  // place of the former root's view; appearance callbacks run while the window shows.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  // Becomes the application's key window and shows.
  void makeKeyAndVisible();
  [[nodiscard]] bool isKeyWindow() const;

  // The view that takes typed text; null when none does.
  [[nodiscard]] std::shared_ptr<View> firstResponder() const { return firstResponder_.lock(); }

  void setHidden(bool hidden) override;
  void layoutSubviews() override;

  // What a person does, handed over by the display, or by a test the same way, in window
  // coordinates. A touch goes to the view it began on until it ends; one that begins while
  // another is under way cancels that one first. The gesture recognizers of that view and
  // of the views around it watch the touch too; once one recognizes its gesture, the view's
  // touch is cancelled. A touch that moves more than a few points fails the recognizers
  // still waiting, and is taken over by the innermost view around it that wants the drag
  // (View::shouldBeginDrag()). `tapCount` counts quick taps in one place (2 for a double
  // tap). The wheel scrolls the innermost scroll view under the pointer that can move that
  // way; a pinch by `scale` goes to the innermost view under it that takes one
  // (View::pinchBy()). A key goes to the first responder, but Escape first to what is
  // presented in front (ViewController::performEscape()).
  void sendTouch(TouchPhase phase, Point location, int tapCount = 1);
  void sendScrollWheel(Point location, Point delta);
  void sendPinch(Point location, double scale);
  void sendKey(const KeyPress& press);

 private:
  friend class View;  // keeps firstResponder_ and asks for layout passes

  void scheduleLayoutPass();
  [[nodiscard]] std::shared_ptr<ViewController> frontmostViewController() const;

  std::shared_ptr<ViewController> rootViewController_;
  std::weak_ptr<View> firstResponder_;
  // The touch under way, from its beginning to its end.
  struct TouchUnderWay {
    std::weak_ptr<View> view;  // the view it began on
    Point start;
    int tapCount = 1;
    std::vector<std::weak_ptr<GestureRecognizer>> recognizers{};
    std::weak_ptr<View> dragger{};  // the view that took it over as a drag
    bool viewCancelled = false;

    // Whether a recognizer has recognized its gesture.
    [[nodiscard]] bool recognized() const;
    [[nodiscard]] std::vector<std::shared_ptr<GestureRecognizer>> aliveRecognizers() const;
    // Tells the view its touch was cancelled, once.
    void cancelInView(const Touch& touch);
  };
  TouchUnderWay touch_;
  bool layoutPassScheduled_ = false;
};

}  // namespace platform
