/*
 * Keeps the stack of child controllers in viewControllers_ and sends every change through
 * showTopViewController. That call updates the bar's item and back item, fills the toolbar, swaps
 * the child view, and, when animated with the old top on screen, slides from a snapshot of the old
 * view. Mutators change viewControllers_ first and only afterwards call
 * removeChildViewControllersExcept, so a leaving controller is still a child while its view is
 * swapped out. layoutChildViews stacks bar, content and toolbar down the controller's view, and
 * didLoadView adds both bars before the first child view.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>
#include <cassert>

#include "platform/runtime/ThreadRules.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"

namespace platform {

// Both bars exist before the view loads, so setTopItem and setToolbarHidden can act on them at any
// time.
NavigationController::NavigationController(MakeKey key)
    : ViewController(key), navigationBar_(make<NavigationBar>()), toolbar_(make<Toolbar>()) {
  toolbar_->setHidden(true);
}

void NavigationController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                              bool animated) {
  requireMainThread();
  // Null entries are dropped before anything becomes a child; a list of only nulls empties the
  // stack.
  std::erase(controllers, nullptr);
  const auto formerTop = topViewController();
  // New controllers become children before the swap; controllers left out are removed only after
  // showTopViewController has used the former top.
  for (const auto& controller : controllers) addChildViewController(controller);
  viewControllers_ = std::move(controllers);
  showTopViewController(formerTop, animated);
  removeChildViewControllersExcept(viewControllers_);
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller, bool animated) {
  requireMainThread();
  if (!controller) return;
  const bool inStack = std::find(viewControllers_.begin(), viewControllers_.end(), controller) != viewControllers_.end();
  // With asserts compiled out, the check below still ignores the duplicate.
  assert(!inStack && "a view controller is pushed once");
  if (inStack) return;
  const auto formerTop = topViewController();
  addChildViewController(controller);
  viewControllers_.push_back(std::move(controller));
  showTopViewController(formerTop, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewControllerAnimated(bool animated) {
  requireMainThread();
  if (viewControllers_.size() < 2) return nullptr;
  auto popped = viewControllers_.back();
  viewControllers_.pop_back();
  // The popped controller goes in as the former top; it is no longer in viewControllers_, so
  // showTopViewController picks the pop slide.
  showTopViewController(popped, animated);
  removeChildViewControllersExcept(viewControllers_);
  return popped;
}

void NavigationController::popToRootViewControllerAnimated(bool animated) {
  requireMainThread();
  if (viewControllers_.size() < 2) return;
  const auto formerTop = topViewController();
  viewControllers_.resize(1);
  showTopViewController(formerTop, animated);
  removeChildViewControllersExcept(viewControllers_);
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return viewControllers_.empty() ? nullptr : viewControllers_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  if (auto presented = presentedViewController()) return presented;
  return topViewController();
}

// An empty stack falls back to the base class's style.
ModalPresentationStyle NavigationController::modalPresentationStyle() const {
  return viewControllers_.empty() ? ViewController::modalPresentationStyle()
                                  : viewControllers_.front()->modalPresentationStyle();
}

bool NavigationController::isToolbarHidden() const { return toolbar_->isHidden(); }

void NavigationController::setToolbarHidden(bool hidden, bool /*animated*/) {
  requireMainThread();
  if (hidden == isToolbarHidden()) return;
  toolbar_->setHidden(hidden);
  // Before the view loads only the toolbar's hidden flag changes, and layoutChildViews reads that
  // flag whenever it next runs.
  if (isViewLoaded()) {
    view()->setNeedsLayout();
    view()->layoutIfNeeded();
  }
}

void NavigationController::showToolbarItems(bool animated) {
  const auto top = topViewController();
  toolbar_->setItems(top ? top->toolbarItems() : std::vector<std::shared_ptr<BarButtonItem>>{}, animated);
}

std::shared_ptr<BarButtonItem> NavigationController::backItem() {
  // With the stack [root titled "Files", detail] the item reads "< Files"; an untitled or
  // empty-titled controller below gives "< Back".
  if (viewControllers().size() < 2) return nullptr;
  // Titled after the controller it goes back to, as a person expects.
  const auto& title = viewControllers()[viewControllers().size() - 2]->title();
  return BarButtonItem::withTitle(title && !title->empty() ? "< " + *title : "< Back", BarButtonItemStyle::Plain,
                                  [weakSelf = weak_from_this()] {
                                    const auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
                                    if (self) (void)self->popViewControllerAnimated(true);
                                  });
}

void NavigationController::showTopViewController(std::shared_ptr<ViewController> formerTop, bool animated) {
  const auto top = topViewController();
  // The bar updates even when the top stays the same, so after setViewControllers puts a new
  // controller beneath it, the back item takes that controller's title.
  navigationBar_->setTopItem(top ? top->navigationItem() : nullptr, backItem());
  showToolbarItems(animated);
  if (top == formerTop) return;
  // What shows now, for the new top to slide in over, or away from.
  const bool slides = animated && top && formerTop && formerTop->isViewLoaded() && formerTop->view()->window();
  Canvas outgoing;
  if (slides) formerTop->view()->drawHierarchy(outgoing);
  // A former top still in the stack was pushed over, giving PushFromRight; one that left the stack
  // was popped or replaced, giving PopToRight.
  const bool pushed =
      formerTop && std::find(viewControllers_.begin(), viewControllers_.end(), formerTop) != viewControllers_.end();
  showChildView(std::move(formerTop), top, animated);
  // The slide starts only after showChildView has put the new view in place, with the old view's
  // snapshot as what it moves against.
  if (slides) top->view()->beginTransition(pushed ? TransitionStyle::PushFromRight : TransitionStyle::PopToRight,
                                           std::move(outgoing));
}

void NavigationController::didLoadView() {
  view()->addSubview(navigationBar_);
  view()->addSubview(toolbar_);
  showChildView(nullptr, topViewController(), false);
}

void NavigationController::layoutChildViews() {
  const Rect bounds = view()->bounds();
  const bool underStatusBar = view()->convertPointToView(Point{}, nullptr).y <= 0;
  // The bar drops by the status bar's height only when the view's origin, converted with no target
  // view, sits at y 0 or above.
  const double barTop = underStatusBar ? statusBarHeight : 0;
  navigationBar_->setFrame(Rect::make(0, barTop, bounds.width(), navigationBarHeight));
  // A hidden toolbar sits just below the bounds. In a 600-point view with barTop 0, a shown
  // toolbar starts at 556 and the content runs from 44 with height 512.
  const double toolbarTop = bounds.height() - (isToolbarHidden() ? 0 : toolbarHeight);
  toolbar_->setFrame(Rect::make(0, toolbarTop, bounds.width(), toolbarHeight));
  const auto top = topViewController();
  if (!top || !top->isViewLoaded()) return;
  const double contentTop = barTop + navigationBarHeight;
  // The content height is clamped to zero when the bars overlap in a short view.
  top->view()->setFrame(Rect::make(0, contentTop, bounds.width(), std::max(0.0, toolbarTop - contentTop)));
}

}  // namespace platform
