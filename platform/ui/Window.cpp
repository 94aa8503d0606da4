#include "platform/ui/Window.h"

#include <utility>

#include "platform/runtime/DispatchQueue.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/runtime/ThreadRules.h"
#include "platform/ui/AppearanceTransition.h"
#include "platform/ui/Application.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/ViewController.h"

namespace platform {

Window::Window(MakeKey key, Rect frame) : View(key, frame) { View::setHidden(true); }

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  requireMainThread();
  if (controller == rootViewController_) return;
  auto former = std::exchange(rootViewController_, controller);
  const auto host = isHidden() ? ui_detail::HostAppearance::Hidden : ui_detail::HostAppearance::Shown;
  ui_detail::transitionAppearance(host, former, controller, false, [&] {
    if (former && former->isViewLoaded() && former->view()->superview().get() == this) {
      former->view()->removeFromSuperview();
    }
    if (!controller) return;
    const auto view = controller->view();
    view->setFrame(bounds());
    insertSubviewAtIndex(view, 0);
  });
  layoutIfNeeded();
}

void Window::makeKeyAndVisible() {
  requireMainThread();
  if (!isKeyWindow()) {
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
  if (frontmost) frontmost->beginAppearanceTransition(!hidden, false);
  View::setHidden(hidden);
  if (frontmost) frontmost->endAppearanceTransition();
  if (!hidden) NotificationCenter::defaultCenter().post(didBecomeVisibleNotification, this);
}

void Window::layoutSubviews() {
  // A new size (a rotation, a resized desktop window) reaches the screens shown.
  for (auto controller = rootViewController_; controller; controller = controller->presentedViewController()) {
    if (controller->isViewLoaded() && controller->view()->superview().get() == this) {
      controller->view()->setFrame(bounds());
    }
  }
}

void Window::sendTouch(TouchPhase phase, Point location) {
  requireMainThread();
  if (phase == TouchPhase::Began) {
    if (const auto former = touchedView_.lock()) former->touchesCancelled(Touch{TouchPhase::Cancelled, location});
    touchedView_ = hitTest(location);
  }
  const auto view = touchedView_.lock();
  if (!view) return;
  const Touch touch{phase, location};
  switch (phase) {
    case TouchPhase::Began:
      view->touchesBegan(touch);
      return;
    case TouchPhase::Moved:
      view->touchesMoved(touch);
      return;
    case TouchPhase::Ended:
      touchedView_.reset();
      view->touchesEnded(touch);
      return;
    case TouchPhase::Cancelled:
      touchedView_.reset();
      view->touchesCancelled(touch);
      return;
  }
}

void Window::sendKey(const KeyPress& press) {
  requireMainThread();
  if (const auto responder = firstResponder()) responder->keyPressed(press);
}

void Window::scheduleLayoutPass() {
  if (layoutPassScheduled_) return;
  layoutPassScheduled_ = true;
  DispatchQueue::main().async([weakWindow = weak_from_this()] {
    const auto window = std::static_pointer_cast<Window>(weakWindow.lock());
    if (!window) return;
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
